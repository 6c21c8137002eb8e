// The headless shell with Chromium as its web view: the main window's page loads
// from the shell's asset table and talks to the shell through its own bridge.
import assert from 'node:assert/strict'
import { mkdir, readFile, rm } from 'node:fs/promises'
import { join } from 'node:path'
import { after, afterEach, before, describe, it } from 'node:test'
import { APP_ORIGIN, Harness, PAGE_ORIGIN, RESULTS_DIR, eventually, scaled } from './harness.mjs'

const post = (page, cmd, args) => page.evaluate(([cmd, args]) => window.__QUILLO_IPC__.post(JSON.stringify({ cmd, args })), [cmd, args]).then(JSON.parse)

describe('main window in Chromium', { timeout: scaled(60_000) }, () => {
  const shell = new Harness()
  let main // the shell's window message
  let page

  before(async () => {
    await shell.start()
    await shell.ready
    main = await shell.waitFor((m) => m.op === 'window' && m.label === 'main')
    page = await shell.page('main')
  })
  afterEach((t) => shell.afterEach(t))
  after(() => shell.stop())

  it('loads index.html and its assets from the shell, sized as the window', async () => {
    assert.equal(main.url, `${APP_ORIGIN}/index.html`)
    assert.equal(page.url(), `${PAGE_ORIGIN}/index.html`)
    assert.deepEqual(page.viewportSize(), { width: main.width, height: main.height })
    await page.waitForLoadState('load')
    await page.waitForFunction(() => document.documentElement.dataset.appView === 'login')
    assert.equal(await page.title(), '奎洛 - 登录')
    const linked = await page.evaluate(() => [...document.querySelectorAll('script[src], link[href]')].map((e) => new URL(e.src || e.href).pathname))
    // Preloads may still be on their way once the view shows.
    const unserved = () => {
      const served = new Set(shell.requests.filter((r) => r.op === 'asset').map((r) => r.path))
      return ['/index.html', ...linked].filter((path) => !served.has(path))
    }
    await eventually(unserved, (paths) => paths.length === 0, 'every linked asset served by the shell')
  })

  it("reaches the shell through the page's bridge as window main of the app origin", async () => {
    // The page's start-up asks for the store and the runtime configuration itself, before
    // it shows the sign-in view.
    await page.waitForFunction(() => document.documentElement.dataset.appView === 'login')
    for (const cmd of ['list_auth_storage_entries', 'load_runtime_secret_payload'])
      assert.ok(
        shell.requests.some((r) => r.op === 'invoke' && r.cmd === cmd && r.window === 'main' && r.origin === APP_ORIGIN),
        `${cmd} not asked by the page`,
      )
    assert.deepEqual(await post(page, 'plugin:app|version', {}), { ok: true, value: '1.4.3' })
  })

  it('delivers an event the page emits back to the page', async () => {
    const since = shell.messages.length
    await page.evaluate(() => {
      const host = window.__QUILLO_IPC__
      const bridgeDeliver = host.deliver
      window.__e2eReceived = []
      host.deliver = (m) => {
        window.__e2eReceived.push(m)
        bridgeDeliver.call(host, m)
      }
    })
    assert.deepEqual(await post(page, 'plugin:event|emit', { event: 'zq:e2e-ping', payload: { n: 1 } }), {
      ok: true,
      value: null,
    })
    const event = await shell.waitFor((m) => m.op === 'event' && m.event === 'zq:e2e-ping', { since })
    assert.deepEqual(event, { op: 'event', window: 'main', event: 'zq:e2e-ping', payload: { n: 1 } })
    await page.waitForFunction(() => window.__e2eReceived.length > 0, null, { timeout: scaled(5_000) })
    assert.deepEqual(await page.evaluate(() => window.__e2eReceived), [{ kind: 'event', event: 'zq:e2e-ping', payload: { n: 1 } }])
  })

  it('rejects an unknown command from the page', async () => {
    assert.deepEqual(await post(page, 'nope', {}), { ok: false, error: 'Command nope not found' })
  })

  it('renders the window (screenshot)', async () => {
    const file = join(RESULTS_DIR, 'main.png')
    await mkdir(RESULTS_DIR, { recursive: true })
    await rm(file, { force: true })
    await page.screenshot({ path: file })
    const png = await readFile(file)
    assert.deepEqual({ width: png.readUInt32BE(16), height: png.readUInt32BE(20) }, { width: main.width, height: main.height })
  })

  it('exits 0 at end of input, closing the window first', async () => {
    assert.equal(await shell.stop(), 0)
    const closed = shell.messages.findIndex((m) => m.op === 'window' && m.label === 'main' && m.closed)
    const exit = shell.messages.findIndex((m) => m.op === 'exit')
    assert.ok(closed !== -1 && closed < exit, 'window "main" reported closed before exit')
    assert.deepEqual(shell.messages[exit], { op: 'exit', code: 0 })
    assert.ok(page.isClosed())
    assert.deepEqual(shell.deliveryErrors, [])
    assert.deepEqual(
      shell.pageLog.filter((line) => / (pageerror|error): /.test(line)),
      [],
    )
  })
})
