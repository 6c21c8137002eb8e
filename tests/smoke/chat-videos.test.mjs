// Videos in the conversation view of the real gtk binary under Xvfb. B sends A an H.264
// clip and an HEVC clip (the stand-in's committed clips, served with byte ranges); A was
// signed in by an earlier run. The shell's diagnostic snapshot of popup "chatvideos" has
// main's page open the chats section on that conversation and log where each video bubble
// is; the pointer presses one as a user would (a video with sound starts only on a real
// press), the preview plays it, the page logs how it played and main is pictured with the
// preview playing. WebKitGTK decodes both through GStreamer (HEVC through the libav
// plug-in), so the page must play each in its own video element, never in the software
// player.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { binary, installationEnv, seedStore, signInEarlier } from './installation.mjs'
import { start, stopGroup, waitFor } from './process.mjs'
import { pngSize, startXvfb, viewableWindowsTitled, windowGeometry, xdotoolOn } from './screen.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, suiteStandin } from '../e2e/marketplace.mjs'
import { TIME_FACTOR, eventually, scaled } from '../waiting.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const productName = JSON.parse(readFileSync(join(root, 'config', 'app-config.json'), 'utf8')).productName
const windowSize = { width: 1100, height: 720 }
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')

describe('videos in the conversation view of the gtk shell', { timeout: scaled(300_000) }, () => {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const home = mkdtempSync(join(tmpdir(), 'quillo-chat-videos-'))
  const children = []
  const sent = {}
  let standin = null
  let x = null
  let conversationId = ''

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    const env = installationEnv(home)
    delete env.DISPLAY
    const a = await signInEarlier(home, { runtime, settings })
    await seedStore(env, [
      ['privacy_consent_v1', 'granted'],
      ['ui_main_window_size_', JSON.stringify(windowSize)],
    ])
    const { accounts } = await standin.state()
    const bChatId = accounts.find((account) => account.username === 'demo2').imUserId
    conversationId = `C2C${bChatId}`
    const media = (name) => `${new URL(runtime.baseUrls[0]).origin}/media/${name}`
    const video = (name) => ({
      conversationType: 'C2C',
      to: a.login.im_user_id,
      type: 'TIMVideoFileElem',
      payload: { videoUrl: media(name), videoSecond: 2, snapshotUrl: media('clip-poster.jpg'), snapshotWidth: 320, snapshotHeight: 180 },
    })
    await standin.chat.inject(bChatId, { conversationType: 'C2C', to: a.login.im_user_id, type: 'TIMTextElem', payload: { text: '两个片子，看看哪个清楚' } })
    sent.h264 = (await standin.chat.inject(bChatId, video('clip-avc.mp4'))).message.ID
    sent.hevc = (await standin.chat.inject(bChatId, video('clip-hevc.mp4'))).message.ID
    x = await startXvfb(home, children, { size: '1280x800', env })
  })
  after(async () => {
    for (const child of children.reverse()) await stopGroup(child)
    await closeStandin(standin)
    rmSync(home, { recursive: true, force: true })
  })

  // One run of the shell: the bubble of message `id` pressed, main pictured into
  // `snapshotPath` while the preview plays; answers what the page saw of the playback.
  async function playFromBubble(t, id, snapshotPath) {
    mkdirSync(dirname(snapshotPath), { recursive: true })
    rmSync(snapshotPath, { force: true })
    const xdotool = xdotoolOn(x.env)
    // The shell stretches its snapshot deadline and the page's playback wait by this machine's factor.
    const quillo = start(
      binary,
      ['--snapshot', snapshotPath, '--snapshot-popup', 'chatvideos', '--exit-after-snapshot', '--time-factor', String(TIME_FACTOR)],
      x.env,
    )
    children.push(quillo)
    const output = () => quillo.output
    try {
      // The conversation is open; the page says where each video bubble is inside main.
      await waitFor(
        'the page to list the video bubbles',
        () => {
          assert.equal(quillo.exitCode, null, `quillo exited early:\n${output()}`)
          return /chat videos: bubbles listed/.test(output())
        },
        90_000,
        output,
      )
      assert.match(output(), new RegExp(`chat videos: ${escape(conversationId)} open`))
      for (const other of Object.values(sent))
        assert.match(output(), new RegExp(`chat videos: ${other} (press at|out of view)`), 'every video of the conversation is listed')
      const [, left, top] =
        output().match(new RegExp(`chat videos: ${id} press at (\\d+),(\\d+)`)) ?? assert.fail(`the bubble of ${id} is not in view:\n${output()}`)
      const [main] = await viewableWindowsTitled(xdotool, productName)
      assert.ok(main, `window "main" is not viewable:\n${output()}`)
      const at = await windowGeometry(xdotool, main)
      assert.deepEqual({ width: at.width, height: at.height }, windowSize)
      const press = await xdotool('mousemove', String(at.x + Number(left)), String(at.y + Number(top)), 'click', '1')
      assert.equal(press.code, 0, press.stderr)
      // The pointer then keeps moving over the preview, so the player's controls show in the picture.
      // The page waits for the clip to play (or fail) for up to 150 s, the shell for the page up to 180 s,
      // each times the machine's factor, as this wait is.
      let step = 0
      await eventually(
        async () => {
          if (quillo.exitCode !== null) return true
          step += 1
          await xdotool('mousemove', String(at.x + windowSize.width / 2 + (step % 2) * 4), String(at.y + windowSize.height / 2))
          return false
        },
        Boolean,
        'the snapshot of main with the preview',
        { timeout: 200_000, interval: 150, details: output },
      )
      assert.equal(quillo.exitCode, 0, output())
      const state = JSON.parse(output().match(/chat videos: (\{.*\})/)?.[1] ?? 'null')
      assert.ok(state, `the page logged no playback state:\n${output()}`)
      t.diagnostic(`playback in the preview: ${JSON.stringify(state)}`)
      assert.match(output(), /snapshot of window "main" written to /)
      assert.deepEqual(pngSize(readFileSync(snapshotPath)), windowSize)
      return state
    } finally {
      await stopGroup(quillo)
    }
  }

  // What the page saw: the preview chose its own video element with Plyr, and the clip's
  // pictures came through at its size while its time ran on.
  function assertPlayed(state, clip, output) {
    const { currentTime, paused, nativeHevc, ...seen } = state
    assert.deepEqual(seen, { clip, mode: 'native', controls: true, videoWidth: 320, videoHeight: 180, error: null }, output)
    assert.ok(currentTime >= 0.6 && !paused, `the clip did not play: ${JSON.stringify(state)}`)
  }

  it('plays the H.264 clip from its pressed bubble', async (t) => {
    const state = await playFromBubble(t, sent.h264, join(root, 'test-results', 'smoke', 'desktop-video-h264.png'))
    assertPlayed(state, 'clip-avc.mp4', JSON.stringify(state))
  })

  it('plays the HEVC clip natively in the gtk web view from its pressed bubble', async (t) => {
    const state = await playFromBubble(t, sent.hevc, join(root, 'test-results', 'smoke', 'desktop-video-hevc.png'))
    // The engine's own HEVC support chose the video element.
    assert.equal(
      state.nativeHevc,
      true,
      `WebKitGTK reports no HEVC decoding (GStreamer's avdec_h265: apt-get install gstreamer1.0-libav): ${JSON.stringify(state)}`,
    )
    assertPlayed(state, 'clip-hevc.mp4', JSON.stringify(state))
  })
})
