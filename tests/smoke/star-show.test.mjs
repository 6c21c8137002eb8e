// The "星秀" short videos in the real gtk binary under Xvfb. The stand-in queues A an H.264
// clip and then an HEVC clip (its committed portrait clips); A was signed in by an earlier
// run. The shell's diagnostic snapshot of popup "starshow" has main's page press the
// community section and its "星秀" tab as a user would; once the first clip plays and the
// next one is prepared the page logs how the first plays, and main is pictured while it
// plays. The test then presses ArrowDown on the keyboard (xdotool) and the page logs how
// the next clip plays. WebKitGTK decodes both through GStreamer (HEVC through the libav
// plug-in), so each must play in its own video element, never in the software player.
// The run lifts the feed's preparation time limit: on a busy machine the engine's first
// frame can come later than it (the clip would be dropped), and this checks how the engine
// plays the clips, not how fast.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { binary, installationEnv, seedStore, signInEarlier } from './installation.mjs'
import { start, stopGroup, waitFor } from './process.mjs'
import { cropScreen, encodePng, pngSize, startXvfb, viewableWindowsTitled, windowGeometry, xdotoolOn } from './screen.mjs'
import { settingsFromEnv } from '../../standin/settings.mjs'
import { closeStandin, suiteStandin } from '../e2e/marketplace.mjs'
import { TIME_FACTOR, scaled } from '../waiting.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const productName = JSON.parse(readFileSync(join(root, 'config', 'app-config.json'), 'utf8')).productName
const windowSize = { width: 1100, height: 720 }
const H264 = 3101 // clip-portrait-avc.mp4
const HEVC = 3103 // clip-portrait-hevc.mp4
const snapshotPath = join(root, 'test-results', 'smoke', 'desktop-star-show.png')
const hevcScreenPath = join(root, 'test-results', 'smoke', 'desktop-star-show-hevc.png')

// One line the page logged ("star show: <kind> {...}"), parsed.
const logged = (output, kind) => {
  const line = output.match(new RegExp(`star show: ${kind} (\\{.*\\})`))?.[1]
  return line ? JSON.parse(line) : null
}

// The page played `clip` in its own video element at `index`, the feed marking it ready,
// native and playing, its pictures at the clip's size and its time running.
function assertPlaysNatively(state, { index, id, clip }) {
  const { currentTime, paused, nativeHevc, ...seen } = state
  const item = `sv-${id}-${index}`
  assert.deepEqual(
    seen,
    { index, item, ready: 'true', software: 'false', playing: item, softwarePlayer: false, clip, videoWidth: 180, videoHeight: 320, error: null },
    JSON.stringify(state),
  )
  assert.ok(currentTime >= 0.3 && !paused, `the clip did not play: ${JSON.stringify(state)}`)
}

describe('the star show in the gtk shell', { timeout: scaled(360_000) }, () => {
  const settings = settingsFromEnv()
  const runtime = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const home = mkdtempSync(join(tmpdir(), 'quillo-star-show-'))
  const children = []
  let standin = null
  let x = null

  before(async () => {
    standin = await suiteStandin(settings, runtime)
    await standin.reset()
    const env = installationEnv(home)
    delete env.DISPLAY
    await signInEarlier(home, { runtime, settings })
    await seedStore(env, [
      ['privacy_consent_v1', 'granted'],
      ['ui_main_window_size_', JSON.stringify(windowSize)],
    ])
    await standin.starShow.queue('demo', [H264, HEVC])
    x = await startXvfb(home, children, { size: '1280x800', env })
  })
  after(async () => {
    for (const child of children.reverse()) await stopGroup(child)
    await closeStandin(standin)
    rmSync(home, { recursive: true, force: true })
  })

  it('plays the H.264 clip natively, pictured while it plays, and the HEVC clip natively after ArrowDown', async (t) => {
    mkdirSync(dirname(snapshotPath), { recursive: true })
    rmSync(snapshotPath, { force: true })
    rmSync(hevcScreenPath, { force: true })
    const xdotool = xdotoolOn(x.env)
    // The shell stretches its snapshot deadline and the page's playback wait by this
    // machine's factor; it keeps running after the snapshot, for the key press.
    const quillo = start(binary, ['--snapshot', snapshotPath, '--snapshot-popup', 'starshow', '--time-factor', String(TIME_FACTOR)], x.env)
    children.push(quillo)
    const output = () => quillo.output
    const running = () => assert.ok(quillo.exitCode === null && quillo.signalCode === null, `quillo exited early:\n${output()}`)
    try {
      // The page waits for the first clip up to 150 s and the shell for the page up to
      // 180 s, each times the machine's factor, as this wait is.
      await waitFor(
        'main pictured with the first clip playing',
        () => {
          running()
          assert.doesNotMatch(output(), /star show: failed|^snapshot: /m)
          return /snapshot of window "main" written to /.test(output())
        },
        200_000,
        output,
      )
      const first = logged(output(), 'first')
      assert.ok(first, `the page logged no playback state:\n${output()}`)
      t.diagnostic(`the first clip: ${JSON.stringify(first)}`)
      assertPlaysNatively(first, { index: 0, id: H264, clip: 'clip-portrait-avc.mp4' })
      assert.deepEqual(pngSize(readFileSync(snapshotPath)), windowSize)

      // ArrowDown on the keyboard into main, the window with the input focus (no window
      // manager here: the focus is set on the window itself, as a click would).
      const [main] = await viewableWindowsTitled(xdotool, productName)
      assert.ok(main, `window "main" is not viewable:\n${output()}`)
      await xdotool('windowfocus', main)
      await waitFor('window "main" to have the focus', async () => (await xdotool('getwindowfocus')).stdout.trim() === main, 10_000, output)
      const press = await xdotool('key', '--clearmodifiers', 'Down')
      assert.equal(press.code, 0, press.stderr)
      await waitFor('the page to receive ArrowDown', () => /star show: key ArrowDown/.test(output()), 10_000, output)
      await waitFor(
        'the page to log the next clip',
        () => {
          running()
          return logged(output(), 'next') !== null
        },
        200_000,
        output,
      )
      const next = logged(output(), 'next')
      t.diagnostic(`the next clip: ${JSON.stringify(next)}`)
      assert.equal(
        next.nativeHevc,
        true,
        `WebKitGTK reports no HEVC decoding (GStreamer's avdec_h265: apt-get install gstreamer1.0-libav): ${JSON.stringify(next)}`,
      )
      assertPlaysNatively(next, { index: 1, id: HEVC, clip: 'clip-portrait-hevc.mp4' })
      // The screen with the HEVC clip playing, as the X server shows main.
      writeFileSync(hevcScreenPath, encodePng(cropScreen(x.readScreen(), await windowGeometry(xdotool, main))))
    } finally {
      await stopGroup(quillo)
    }
  })
})
