// Drives `quillo --headless` over its stdin/stdout protocol and stands in for its
// web views with headless Chromium: one page per shell window, assets served by the
// shell's asset op, the page's host object backed by the shell's invoke op.
import { spawn } from 'node:child_process'
import { existsSync } from 'node:fs'
import { createServer } from 'node:http'
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createInterface } from 'node:readline'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import { decodeRuntimeSecret, encodeRuntimeSecret } from '../../frontend/app/runtimeSecret.js'
import { withLoopbackPort } from '../../standin/keys.mjs'
import { TIME_FACTOR, eventually, scaled } from '../waiting.mjs'

export const REPO_ROOT = fileURLToPath(new URL('../../', import.meta.url))
export const SHELL_BINARY = process.env.QUILLO_BINARY || join(REPO_ROOT, 'build', 'quillo')
export const CHROMIUM = process.env.QUILLO_CHROMIUM || '/usr/bin/chromium'
export const RESULTS_DIR = join(REPO_ROOT, 'test-results', 'e2e')

export { TIME_FACTOR, eventually, scaled }

// This run's stand-in, when the runner (or a benchmark that started its own) gave it a
// port of its own: the build's runtime configuration points the page at the default one.
// Read when a page asks, so a port set after this module loaded counts.
const standinPort = () => process.env.QUILLO_STANDIN_PORT || ''

export const APP_ORIGIN = 'app://localhost'
// *.localhost is a secure context in Chromium, so the page sees the same APIs it
// would under the shell's own scheme.
export const PAGE_ORIGIN = 'http://app.localhost'

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // The browser's services run in its own process, as a web view's host keeps them: the
  // compositor (no GPU here), the network, and the audio and capture services the
  // workspace's device check starts (audio through the last switch below). Each would
  // otherwise be a process of its own, some 25-40 MiB apiece, and sandboxing (their reason
  // to stand apart) is off anyway.
  '--in-process-gpu',
  '--enable-features=NetworkServiceInProcess2,RunVideoCaptureServiceInBrowserProcess',
  // A web view has no address bar: without this the browser keeps the address bar's
  // pop-up pages alive in a renderer of their own (about 80 MiB) that no window uses. Nor
  // does it keep a spare renderer started ahead for the next site: each new window's page
  // would start one more that nothing uses (a tenth of a page's start-up CPU). Chromium
  // reads only the last of each feature switch, so every feature goes into this one.
  '--disable-features=WebUIOmniboxAimPopup,WebUIOmniboxPopup,SpareRendererForSitePerProcess,AudioServiceOutOfProcess',
]
// The suite runner's pages (tests/e2e/run.mjs) run their script no further than V8's
// baseline tier: a test's page lives seconds, too short for the optimising compilers to
// repay their work (another tenth of a page's start-up CPU). Benchmarks keep every tier.
const SUITE_ARGS = process.env.QUILLO_E2E_RUNNER === '1' ? ['--js-flags=--max-opt=1'] : []

export { withLoopbackPort }

// The page origin is served over loopback HTTP rather than by intercepting each request:
// Chromium resolves app.localhost to this process's asset server, which asks a running
// shell's asset op once per path and keeps the answer. Every shell of a run embeds the
// same asset table, and a page load is some 150 requests, so interception (each one a
// round trip through the DevTools protocol and the shell) was most of a test's start-up.
const liveShells = new Set() // harnesses whose shell runs, newest last
const assetAnswers = new Map() // path and query -> Promise<{ status, mime, body }>
let assetServer = null // Promise<port>

function assetPort() {
  assetServer ??= new Promise((resolve, reject) => {
    const server = createServer((req, res) => serveAsset(req.url, res))
    server.on('error', reject)
    server.listen(0, '127.0.0.1', () => {
      server.unref()
      resolve(server.address().port)
    })
  })
  return assetServer
}

async function serveAsset(path, res) {
  let answer = assetAnswers.get(path)
  if (!answer) {
    const shell = [...liveShells].at(-1)
    if (!shell) return res.writeHead(503).end()
    answer = shell.asset(path)
    assetAnswers.set(path, answer)
    // Only a whole answer is kept: a failed or refused one is asked again next time.
    answer.then(
      (a) => a.status === 200 || assetAnswers.delete(path),
      () => assetAnswers.delete(path),
    )
  }
  let asset
  try {
    asset = await answer
  } catch {
    return res.destroy()
  }
  if (asset.status !== 200) return res.writeHead(asset.status).end()
  res.writeHead(200, { 'content-type': asset.mime, 'content-length': asset.body.length }).end(asset.body)
}

// One Chromium per test process, lent to each harness in turn (a context of its own):
// launching it was a third of a shell's start-up. It closes once no harness has used it
// for a moment, so the test process can end. A harness that needs switches of its own
// gets a browser of its own.
const shared = { browser: null, users: 0, idle: null }

async function launchBrowser(extraArgs) {
  const port = await assetPort()
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [...CHROMIUM_ARGS, ...SUITE_ARGS, `--host-resolver-rules=MAP app.localhost 127.0.0.1:${port}`, ...extraArgs],
  })
}

async function borrowBrowser() {
  clearTimeout(shared.idle)
  shared.users += 1
  if (!shared.browser) {
    const launching = launchBrowser([])
    shared.browser = launching
    launching.then(
      (b) => b.on('disconnected', () => shared.browser === launching && (shared.browser = null)),
      () => shared.browser === launching && (shared.browser = null),
    )
  }
  try {
    return await shared.browser
  } catch (err) {
    shared.users -= 1
    throw err
  }
}

function returnBrowser() {
  shared.users -= 1
  if (shared.users > 0) return
  shared.idle = setTimeout(() => {
    const browser = shared.browser
    shared.browser = null
    browser?.then((b) => b.close()).catch(() => {})
  }, 1000)
}

// Keeps the shared browser open between harnesses until the answer is called (it is
// launched by the next harness that needs one): a test file that starts a harness only now
// and then, as the smoke suites' earlier sign-ins do, launches Chromium once.
export function keepBrowser() {
  clearTimeout(shared.idle)
  shared.users += 1
  let kept = true
  return () => {
    if (kept) returnBrowser()
    kept = false
  }
}

// The shell's URL for a window -> the URL Chromium loads.
export function toPageUrl(url) {
  return url.startsWith(APP_ORIGIN + '/') || url === APP_ORIGIN ? PAGE_ORIGIN + url.slice(APP_ORIGIN.length) : url
}

// The origin a page reports to the shell; anything but the app origin stays as is,
// so a remote page is seen as remote.
export function toShellOrigin(url) {
  let origin
  try {
    origin = new URL(url).origin
  } catch {
    return 'null'
  }
  return origin === PAGE_ORIGIN ? APP_ORIGIN : origin
}

// Presses a key that closes the page's window. The window may close between the
// key's down and up, which Playwright reports as a closed target; that is the
// expected outcome here, not a failure.
export async function pressToClose(page, key) {
  try {
    await page.keyboard.press(key)
  } catch (error) {
    if (!page.isClosed() && !/has been closed/.test(String(error?.message))) throw error
  }
}

// Runs before any page script: the host object the bridge module expects, the
// marker that lets the page expose its test hooks, the page's visibility as
// the shell's window shows or hides it (Chromium keeps every tab visible), and a
// record of every toast shown, so a test that looks late on a busy machine still
// finds a toast that has already gone (see `expectToast`).
function defineHost(label) {
  const toasts = []
  Object.defineProperty(window, '__e2eToasts', { value: toasts })
  new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes) {
        if (node.nodeType !== 1 || !node.classList.contains('toast-item')) continue
        const kind = ['success', 'error', 'warning', 'info'].find((k) => node.classList.contains(k)) ?? ''
        toasts.push({ kind, text: node.querySelector('.toast-message')?.textContent.trim() ?? '' })
      }
  }).observe(document, { childList: true, subtree: true })

  let hidden = false
  Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') })
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden })
  Object.defineProperty(window, '__quilloSetVisible', {
    value: (visible) => {
      if (hidden === !visible) return
      hidden = !visible
      document.dispatchEvent(new Event('visibilitychange'))
    },
  })
  window.__QUILLO_E2E__ = true
  window.__QUILLO_IPC__ = {
    label,
    queue: [],
    deliver(m) {
      this.queue.push(m)
    },
    post(text) {
      return window.__quilloPost(text)
    },
  }
}

// The shell's scrambled runtime configuration with its loopback lines on this run's
// stand-in.
function onThisRunsLine(payload) {
  const config = JSON.parse(decodeRuntimeSecret(payload))
  return encodeRuntimeSecret(JSON.stringify(withLoopbackPort(config, standinPort())))
}

// The page's visibility follows its window (shown, and not minimised).
async function setVisible(page, visible) {
  await page.evaluate((v) => window.__quilloSetVisible?.(v), visible)
}

// Where a harness on a caller's home keeps its context's storage between runs.
const SAVED_PAGE_STATE = 'chromium-state.json'

export class Harness {
  messages = [] // every message the shell wrote, in order
  requests = [] // every request sent to the shell, in order
  windows = new Map() // label of an open window -> { state, opened, chain }
  pageLog = [] // console output and errors of all pages
  deliveryErrors = []
  stderr = ''
  exitCode = undefined // of the process, once it ended
  ready

  #child
  #home
  #ownHome = true
  #context
  #browser = null // { browser, own }
  #nextId = 1
  #pending = new Map() // request id -> { resolve, reject }
  #waiters = new Set()
  #exited
  #inputClosed = false
  #allWindows = [] // closed ones too, so stop() can let their last steps finish
  #stubs = new Map() // command -> handler answering pages in the shell's place
  #prepared = Promise.resolve() // the caller's `prepare`, which every page load waits for

  // `home`: a folder of the caller's that outlives this run (a restart of the same
  // installation); by default a temporary one, removed by stop(). `permissions`: what
  // Chromium grants the pages without asking (e.g. "microphone"); anything else a page
  // asks for is refused. `chromiumArgs`: further switches (fake capture devices).
  // `ownBrowser`: a browser of its own without them (a benchmark measuring its processes).
  // `clock`: the pages run on Playwright's clock from their first script, so a test can
  // move their time on (page.clock.fastForward) along with the stand-in's; 'paused': that
  // clock stands still until the test moves it (page.clock.runFor), so whatever a page
  // schedules is due at a time the test knows, however slowly the machine runs.
  // `prepare(shell)`: runs once the shell is set up and before any page loads, so what it
  // stores (what an earlier run would have left) is there at a page's first read; a page
  // that loaded first would have read the store without it. `ready` waits for it too.
  // `motion`: the pages do not prefer reduced motion (see below).
  async start({
    env = {},
    args = [],
    home = null,
    permissions = [],
    chromiumArgs = [],
    ownBrowser = false,
    clock = false,
    prepare = null,
    motion = false,
  } = {}) {
    if (!existsSync(SHELL_BINARY)) throw new Error(`no shell binary at ${SHELL_BINARY}; build it first`)
    this.#home = home ?? (await mkdtemp(join(tmpdir(), 'quillo-e2e-')))
    this.#ownHome = !home
    const dirs = { HOME: this.#home, XDG_DATA_HOME: join(this.#home, 'data'), XDG_CACHE_HOME: join(this.#home, 'cache') }
    await Promise.all([dirs.XDG_DATA_HOME, dirs.XDG_CACHE_HOME].map((d) => mkdir(d, { recursive: true })))

    // A restart of the same installation finds the page storage the last run left.
    const saved = join(this.#home, SAVED_PAGE_STATE)
    const storageState = existsSync(saved) ? JSON.parse(await readFile(saved, 'utf8')) : undefined
    const own = ownBrowser || chromiumArgs.length > 0
    const browser = own ? await launchBrowser(chromiumArgs) : await borrowBrowser()
    this.#browser = { browser, own }
    // Tests' pages prefer reduced motion (a test about motion turns it back on with
    // emulateMedia): endless decorations such as the market's animated icons would otherwise
    // keep the browser drawing frames on the machine's cores for the whole suite. Benchmarks
    // ask for `motion`, as a user sees it.
    this.#context = await browser.newContext({ viewport: null, storageState, reducedMotion: motion ? 'no-preference' : 'reduce' })
    // Playwright's own waits (30 s unless a test says) scale with the machine too.
    this.#context.setDefaultTimeout(scaled(30_000))
    if (clock) await this.#context.clock.install()
    if (clock === 'paused') await this.#context.clock.pauseAt(Date.now())
    // Pages reach the stand-in on loopback (the server-line probe); Chromium asks first.
    await this.#context.grantPermissions(['local-network-access', ...permissions], { origin: PAGE_ORIGIN })

    const inherited = Object.fromEntries(Object.entries(process.env).filter(([k]) => !k.startsWith('XDG_') && k !== 'HOME'))
    this.#child = spawn(SHELL_BINARY, ['--headless', ...args], {
      env: { ...inherited, ...dirs, ...env },
      stdio: ['pipe', 'pipe', 'pipe'],
    })
    this.#child.stdin.on('error', () => {}) // a dead shell shows up as its exit, not as EPIPE
    liveShells.add(this)
    this.#child.on('error', (err) => (this.stderr += `[harness] ${err.message}\n`))
    this.#child.stderr.setEncoding('utf8').on('data', (d) => (this.stderr += d))
    this.#exited = new Promise((resolve) => {
      // 'close', not 'exit': stdout is drained by then, so no message arrives later.
      this.#child.on('close', (code, signal) => {
        liveShells.delete(this)
        this.exitCode = code ?? signal
        const error = new Error(`shell exited (${this.exitCode})`)
        for (const { reject } of this.#pending.values()) reject(error)
        this.#pending.clear()
        for (const waiter of this.#waiters) waiter.onExit()
        resolve(this.exitCode)
      })
    })
    createInterface({ input: this.#child.stdout }).on('line', (line) => this.#onLine(line))

    const setUp = this.waitFor((m) => m.op === 'ready')
    this.#prepared = prepare ? setUp.then(() => prepare(this)) : setUp
    this.ready = this.#prepared
    this.ready.catch(() => {})
    return this
  }

  // Writes page storage entries through the shell, each checked.
  async writeStore(entries) {
    for (const [key, value] of Object.entries(entries)) {
      const reply = await this.invoke('main', 'set_auth_storage_value', { key, value })
      if (!reply.ok) throw new Error(`cannot store ${key}: ${reply.error}`)
    }
  }

  // Resolves with the reply message: { ok: true, value } or { ok: false, error }.
  invoke(window, cmd, args = {}, origin = APP_ORIGIN) {
    return this.#request({ op: 'invoke', window, origin, cmd, args })
  }

  // Answers the pages' `cmd` with `handler(args, { window, channel })` in place of the
  // shell, for commands whose real work cannot happen here (the updater's https feed and
  // installer). `channel(ref, message)` delivers to the page's bridge Channel `ref`
  // ("__CHANNEL__:<id>") as the shell would; a throw answers { ok: false, error }.
  stubCommand(cmd, handler) {
    this.#stubs.set(cmd, handler)
  }

  // Answers the first dialog the shell reports from message index `since` on (a file
  // dialog's path or paths, a message dialog's true or false, null to cancel) as the user
  // would, through the shell's own dialog, so a picked path is in the fs scope as it
  // would be. Resolves with the dialog's description.
  async answerDialog(answer, { since = 0, timeout = 10_000 } = {}) {
    const dialog = await this.waitFor((m) => m.op === 'dialog', { since, timeout, what: 'a dialog' })
    await this.#request({ op: 'answer_dialog', dialog: dialog.dialog, answer })
    return dialog
  }

  // Resolves with { status, mime, body: Buffer } (body empty unless 200).
  async asset(path) {
    const m = await this.#request({ op: 'asset', path })
    return { status: m.status, mime: m.mime, body: Buffer.from(m.base64 ?? '', 'base64') }
  }

  // Sends a raw line, for malformed-request cases.
  sendLine(text) {
    if (this.#inputClosed) throw new Error('shell input already closed')
    this.#child.stdin.write(text + '\n')
  }

  // The first logged message (from index `since`) matching predicate.
  waitFor(predicate, { timeout = 10_000, since = 0, what = String(predicate) } = {}) {
    const found = this.messages.slice(since).find(predicate)
    if (found) return Promise.resolve(found)
    return new Promise((resolve, reject) => {
      const waiter = {
        test: (m) => predicate(m) && (done(), resolve(m)),
        onExit: () => (done(), reject(new Error(`shell exited before: ${what}\n${this.report()}`))),
      }
      const timer = setTimeout(() => (done(), reject(new Error(`timed out waiting for: ${what}\n${this.report()}`))), scaled(timeout))
      const done = () => {
        clearTimeout(timer)
        this.#waiters.delete(waiter)
      }
      if (this.exitCode !== undefined) return waiter.onExit()
      this.#waiters.add(waiter)
    })
  }

  // The Chromium page of a shell window, once it has been created and navigated.
  async page(label, { timeout = 10_000 } = {}) {
    await this.waitFor((m) => m.op === 'window' && m.label === label, { timeout, what: `window "${label}"` })
    const win = this.windows.get(label)
    if (!win) throw new Error(`window "${label}" is closed`)
    return win.opened
  }

  // Closes the shell's input and returns its exit code (a signal name if it had to
  // be killed after `timeout`), then closes Chromium and removes the temp folders.
  async stop({ timeout = 10_000 } = {}) {
    let code
    liveShells.delete(this) // a closing shell answers no more assets
    if (this.#child) {
      if (!this.#inputClosed) {
        this.#inputClosed = true
        this.#child.stdin.end()
      }
      const timer = setTimeout(() => this.#child.kill('SIGKILL'), scaled(timeout))
      code = await this.#exited
      clearTimeout(timer)
    }
    await Promise.allSettled(this.#allWindows.map((w) => w.chain))
    if (this.#context && !this.#ownHome) {
      const state = await this.#context.storageState().catch(() => null)
      if (state) await writeFile(join(this.#home, SAVED_PAGE_STATE), JSON.stringify(state))
    }
    await this.#context?.close().catch(() => {})
    if (this.#browser?.own) await this.#browser.browser.close().catch(() => {})
    else if (this.#browser) returnBrowser()
    this.#browser = null
    if (this.#home && this.#ownHome) await rm(this.#home, { recursive: true, force: true })
    return code
  }

  // Screenshots of every open window into test-results/e2e/failures/, named after
  // the test; returns their paths. For a failed test's afterEach.
  async captureFailure(testName) {
    const dir = join(RESULTS_DIR, 'failures')
    await mkdir(dir, { recursive: true })
    const stem =
      String(testName)
        .replace(/[^\p{L}\p{N}]+/gu, '-')
        .replace(/^-|-$/g, '')
        .slice(0, 80) || 'test'
    const saved = []
    for (const [label, win] of this.windows) {
      const page = await win.opened.catch(() => null)
      if (!page || page.isClosed()) continue
      const file = join(dir, `${stem}--${label}.png`)
      try {
        await page.screenshot({ path: file })
        saved.push(file)
      } catch (err) {
        this.deliveryErrors.push(`screenshot of "${label}" failed: ${err}`)
      }
    }
    return saved
  }

  // For afterEach: on failure, print the report and save screenshots.
  async afterEach(t) {
    if (t.passed) return
    const shots = await this.captureFailure(t.name)
    console.log(this.report())
    if (shots.length > 0) console.log(`screenshots:\n${shots.join('\n')}`)
  }

  // What to print when a test fails.
  report() {
    const brief = (m) => (m.base64 === undefined ? m : { ...m, base64: `<${m.base64.length} chars>` })
    const tail = this.messages.slice(-30).map((m) => JSON.stringify(brief(m)).slice(0, 400))
    return [
      '--- shell stderr ---',
      this.stderr.trimEnd(),
      '--- last shell messages ---',
      ...tail,
      '--- page log ---',
      ...this.pageLog.slice(-30),
      ...this.deliveryErrors.map((e) => `delivery failed: ${e}`),
    ].join('\n')
  }

  #request(fields) {
    if (this.#inputClosed || this.exitCode !== undefined) return Promise.reject(new Error('shell input closed'))
    const id = this.#nextId++
    const request = { ...fields, id }
    this.requests.push(request)
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject })
      this.#child.stdin.write(JSON.stringify(request) + '\n')
    })
  }

  #onLine(line) {
    let m
    try {
      m = JSON.parse(line)
    } catch {
      this.stderr += `[harness] unparsable stdout line: ${line}\n`
      return
    }
    this.messages.push(m)
    const pending = m.id != null && this.#pending.get(m.id)
    if (pending && (m.op === 'reply' || m.op === 'asset' || m.op === 'done' || m.op === 'error')) {
      this.#pending.delete(m.id)
      if (m.op === 'error') pending.reject(new Error(m.error))
      else pending.resolve(m)
    }
    if (m.op === 'window') this.#onWindow(m)
    else if (m.op === 'event') this.#deliver(m.window, { kind: 'event', event: m.event, payload: m.payload })
    else if (m.op === 'channel') this.#deliver(m.window, { kind: 'channel', id: m.id, message: m.message })
    for (const waiter of [...this.#waiters]) waiter.test(m)
  }

  #onWindow(state) {
    let win = this.windows.get(state.label)
    if (state.closed) {
      if (!win) return
      this.windows.delete(state.label)
      this.#then(win, (page) => page.close())
      return
    }
    if (!win) {
      win = { state }
      win.opened = this.#openPage(state)
      win.chain = win.opened
      win.opened.catch((err) => this.deliveryErrors.push(`opening window "${state.label}": ${err}`))
      this.windows.set(state.label, win)
      this.#allWindows.push(win)
      return
    }
    const previous = win.state
    win.state = state
    if (state.width !== previous.width || state.height !== previous.height)
      this.#then(win, (page) => page.setViewportSize({ width: state.width, height: state.height }))
    const shown = (s) => s.visible && !s.minimized
    if (state.url !== previous.url)
      this.#then(win, async (page) => {
        await page.goto(toPageUrl(state.url), { waitUntil: 'commit' })
        if (!shown(win.state)) await setVisible(page, false)
      })
    if (shown(state) !== shown(previous)) this.#then(win, (page) => setVisible(page, shown(state)))
    if (state.focused && !previous.focused) this.#then(win, (page) => page.bringToFront())
  }

  async #openPage({ label, url, width, height, visible, minimized }) {
    const page = await this.#context.newPage()
    page.on('console', (msg) => this.pageLog.push(`[${label}] ${msg.type()}: ${msg.text()}`))
    page.on('pageerror', (err) => this.pageLog.push(`[${label}] pageerror: ${err.message}`))
    await page.setViewportSize({ width, height })
    // The label comes from the harness's own bookkeeping, never from the page.
    await page.exposeBinding('__quilloPost', async (source, text) => {
      const { cmd, args } = JSON.parse(text)
      const stub = this.#stubs.get(cmd)
      if (stub) return JSON.stringify(await this.#answerStub(stub, label, args ?? {}))
      const reply = await this.invoke(label, cmd, args ?? {}, toShellOrigin(source.frame.url()))
      if (reply.ok && cmd === 'load_runtime_secret_payload' && standinPort()) reply.value = onThisRunsLine(reply.value)
      return JSON.stringify(reply.ok ? { ok: true, value: reply.value } : { ok: false, error: reply.error })
    })
    await page.addInitScript(defineHost, label)
    await this.#prepared
    // Commit is enough: the host object already queues what arrives before the bridge loads.
    await page.goto(toPageUrl(url), { waitUntil: 'commit' })
    if (!visible || minimized) await setVisible(page, false)
    return page
  }

  async #answerStub(stub, label, args) {
    const channel = (ref, message) => {
      const id = Number(/^__CHANNEL__:(\d+)$/.exec(String(ref))?.[1])
      if (!Number.isSafeInteger(id)) throw new Error(`not a channel: ${ref}`)
      this.#deliver(label, { kind: 'channel', id, message })
    }
    try {
      return { ok: true, value: (await stub(args, { window: label, channel })) ?? null }
    } catch (err) {
      return { ok: false, error: err instanceof Error ? err.message : String(err) }
    }
  }

  #then(win, step) {
    // One failed step is recorded and does not stop the ones queued after it.
    win.chain = win.chain.then(async (page) => {
      try {
        await step(page)
      } catch (err) {
        this.deliveryErrors.push(String(err))
      }
      return page
    })
    win.chain.catch(() => {})
  }

  #deliver(label, message) {
    const win = this.windows.get(label)
    if (!win) return this.deliveryErrors.push(`no page for window "${label}": ${JSON.stringify(message)}`)
    // deliver is looked up per call: the bridge replaces the host's own on load.
    this.#then(win, (page) => page.evaluate((m) => window.__QUILLO_IPC__.deliver(m), message))
  }
}

export { expectAccessible } from './accessibility.mjs'
