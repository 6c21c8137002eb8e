// The emoji center's stickers from the desktop emoji file cache in the real gtk binary
// under Xvfb. A signed-in installation opens the center twice (the shell's diagnostic
// snapshot of popup "emojicenter" raises the request to open a pack and logs where its
// pictures came from once the cache's downloads are done): the first visit downloads
// the stickers and covers into the cache, the second draws every one from it and asks
// the stand-in for no picture, by its request counters.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { signedInInstallation, snapshotRun } from './installation.mjs'
import { scaled } from '../waiting.mjs'

const FILES = 'GET /emoji/files/:name'

describe('emoji center stickers from the file cache in the gtk shell', { timeout: scaled(300_000) }, () => {
  let installation = null

  before(async () => {
    installation = await signedInInstallation('emoji-cache', { windowSize: { width: 1100, height: 720 } })
  })
  after(() => installation?.close())

  // One start of the shell on the center; answers what the page logged and how many
  // sticker pictures the stand-in served meanwhile.
  async function visit(name) {
    const served = async () => (await installation.standin.stats()).requests[FILES] ?? 0
    const before = await served()
    const { code, output } = await snapshotRun(installation.env, name, ['--snapshot-popup', 'emojicenter'], { timeoutMs: scaled(150_000) })
    assert.equal(code, 0, output)
    assert.match(output, /snapshot of window "main" written to /)
    const state = JSON.parse(output.match(/emoji center: (\{.*\})/)?.[1] ?? 'null')
    assert.ok(state, `the page logged nothing of the center:\n${output}`)
    return { state, downloads: (await served()) - before, output }
  }

  it('downloads the stickers once, then shows them from the cache without asking', async (t) => {
    const first = await visit('desktop-emoji-center-first.png')
    t.diagnostic(`first visit: ${JSON.stringify(first.state)}, ${first.downloads} pictures served`)
    assert.equal(first.state.supported, true, 'the file cache is available in the desktop shell')
    assert.equal(first.state.stickers, 4, first.output)
    assert.equal(first.state.localStickers, 4, 'the downloaded stickers show from the cache')
    assert.ok(first.downloads > 0, 'the first visit downloads the pictures')

    const second = await visit('desktop-emoji-center.png')
    t.diagnostic(`second visit: ${JSON.stringify(second.state)}, ${second.downloads} pictures served`)
    assert.deepEqual(second.state, { supported: true, stickers: 4, localStickers: 4, covers: 4, localCovers: 4 }, second.output)
    assert.equal(second.downloads, 0, 'the second visit downloads nothing')
  })
})
