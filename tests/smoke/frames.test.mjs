// The real gtk backend under Xvfb: an app page embeds frames from other origins (a
// data: document and a page on a loopback server), each of which calls the shell's
// message handler directly. The page's own call is answered; the frames' calls are
// refused as a remote page's would be.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:http'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { run } from './process.mjs'
import { scaled } from '../waiting.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const probe = join(root, 'build', 'quillo_frame_probe')

const framePage = `<!doctype html><meta charset="utf-8"><script>
window.webkit.messageHandlers.quillo.postMessage(JSON.stringify({cmd: 'get_app_instance_profile', args: {}}))
  .then((answer) => parent.postMessage({answer}, '*'), (error) => parent.postMessage({answer: 'rejected: ' + error}, '*'));
</script>`

test('frames from other origins inside an app page cannot call the shell', { timeout: scaled(90_000) }, async () => {
  const server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' })
    res.end(framePage)
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const home = mkdtempSync(join(tmpdir(), 'quillo-frames-'))
  try {
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') }
    delete env.DISPLAY
    const frames = [`data:text/html;base64,${Buffer.from(framePage).toString('base64')}`, `http://127.0.0.1:${server.address().port}/frame.html`]
    const { code, stdout, stderr } = await run('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24', probe, ...frames], env, 80_000)
    assert.equal(code, 0, stderr)
    const report = JSON.parse(stdout.trim().split('\n').pop())
    assert.equal(report.timedOut, undefined, 'a frame never answered')
    assert.deepEqual(JSON.parse(report.top), { ok: true, value: { id: 'default', isDefault: true } })
    assert.equal(report.frames.length, 2)
    // The text itself: the envelope keeps its members in the order the shell wrote them.
    for (const answer of report.frames) {
      assert.equal(answer, '{"ok":false,"error":"Command get_app_instance_profile not allowed by ACL"}')
    }
  } finally {
    server.close()
    rmSync(home, { recursive: true, force: true })
  }
})
