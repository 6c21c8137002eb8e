// What the benchmarks that drive the shell against the stand-in share: whole-number
// options, the median, the report of a missed goal, a stand-in of their own on a free
// loopback port, so two runs on one machine (or a run beside the e2e suites) never meet on
// the configured line, the shell signed in through the sign-in view, the chat client's
// user id and readiness, a section opened to its first paint, the memory of the processes
// they drive, and the helpers their in-page functions share.
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import { createAdminClient } from '../standin/adminClient.mjs'
import { withLoopbackPort } from '../standin/keys.mjs'
import { createStandin } from '../standin/server.mjs'
import { settingsFromEnv } from '../standin/settings.mjs'

// A time goal missed: listed by bench/run under its table; it fails no run, since
// timings move with the machine's load.
export function missedGoal(what) {
  console.log(`#missed\t${what}`)
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN
}

export function intOption(argv, name, fallback) {
  const at = argv.indexOf(name)
  if (at < 0) return fallback
  const value = Number(argv[at + 1])
  if (!Number.isInteger(value) || value < 1) throw new Error(`${name} needs a positive whole number, got ${argv[at + 1] ?? 'nothing'}`)
  return value
}

// This process's stand-in (admin API on) on a free port of the configured loopback host.
// QUILLO_STANDIN_PORT names it for the harness, which moves the pages' runtime
// configuration onto it; `runtime` and `line` already point there. The process ends when
// the key or the runtime configuration is missing.
export async function benchStandin() {
  const settings = settingsFromEnv()
  if (!existsSync(settings.privateKeyPath) || !existsSync(settings.localRuntimeConfigPath)) {
    console.error('no stand-in key or runtime configuration: run scripts/standin --prepare, then scripts/build')
    process.exit(1)
  }
  const configured = JSON.parse(readFileSync(settings.localRuntimeConfigPath, 'utf8'))
  const own = createStandin({
    privateKeyPem: readFileSync(settings.privateKeyPath, 'utf8'),
    demoPassword: settings.demoPassword,
    probePath: configured.baseUrlProbePath,
    clientIds: [configured.windowsClientId, configured.webClientId, configured.macosClientId].filter(Boolean),
    admin: true,
  })
  const port = new URL(await own.listen(0, new URL(configured.baseUrls[0]).hostname)).port
  process.env.QUILLO_STANDIN_PORT = port
  const runtime = withLoopbackPort(configured, port)
  const line = new URL(runtime.baseUrls[0])
  const standin = { ...createAdminClient(line.origin), close: () => own.close() }
  return { settings, runtime, line, standin }
}

// The chat user id the stand-in gave `username`'s account.
export async function chatUserId(standin, username = 'demo') {
  return (await standin.state()).accounts.find((account) => account.username === username).imUserId
}

// Waits until the workspace has signed the chat client in and its SDK is ready.
export function chatClientReady(page, timeout = 20_000) {
  return page.waitForFunction(() => window.__quilloChat?.imService.isLoggedIn && window.__quilloChat.imService.sdkReady, null, { timeout })
}

// The file named by `--trace FILE` (or another option's `name`) in `argv`, '' without one.
export function traceOption(argv, name = '--trace') {
  const at = argv.indexOf(name)
  if (at < 0) return ''
  if (!argv[at + 1]) throw new Error(`${name} needs a file name`)
  return argv[at + 1]
}

// Starts a Chrome trace of `page` (main thread, JavaScript samples) for the Performance
// panel; answers stop(), which writes it to `file` and answers the number of events.
export async function startTrace(page, file) {
  const { writeFile } = await import('node:fs/promises')
  const cdp = await page.context().newCDPSession(page)
  const events = []
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value))
  await cdp.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: {
      includedCategories: ['devtools.timeline', 'v8.execute', 'disabled-by-default-devtools.timeline', 'disabled-by-default-v8.cpu_profiler'],
    },
  })
  return async () => {
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve))
    await cdp.send('Tracing.end')
    await complete
    await cdp.detach()
    await writeFile(file, JSON.stringify({ traceEvents: events }))
    return events.length
  }
}

// Starts the caller's `shell` (a Harness, stopped by the caller's `finally`, so a sign-in
// that fails leaves no shell behind) under `home` and signs in as `username` through the
// sign-in view; with `chat`, waits for the chat client too; with `ownBrowser`, in a
// Chromium of its own. Answers the main window's page, with window.__bench (below) on it
// and on every page it loads later. Call after benchStandin: the harness points the pages
// at the stand-in's port it names.
export async function signedInBenchShell(shell, { home, settings, username = 'demo', chat = false, ownBrowser = false }) {
  // Imported here: message_tokens' tokeniser part runs without the e2e packages.
  const { submitPassword, viewShown } = await import('../tests/e2e/marketplace.mjs')
  await shell.start({ home, ownBrowser, motion: true, prepare: () => shell.writeStore({ privacy_consent_v1: 'granted' }) })
  await shell.ready
  const page = await shell.page('main')
  await page.addInitScript(installPageProbes)
  await page.evaluate(installPageProbes)
  await viewShown(page, 'login')
  await submitPassword(page, { username, password: settings.demoPassword })
  await viewShown(page, 'home')
  if (chat) await chatClientReady(page)
  return page
}

// Starts `page` anew and signs in again when the start lands on the sign-in view; answers
// once the workspace's chat client is ready.
export async function restartSignedIn(page, settings, username = 'demo') {
  const { submitPassword, viewShown } = await import('../tests/e2e/marketplace.mjs')
  await page.reload()
  await page.waitForFunction(() => ['home', 'login'].includes(document.documentElement.dataset.appView) && !document.querySelector('.splash-overlay'), null, {
    timeout: 30_000,
  })
  if ((await page.evaluate(() => document.documentElement.dataset.appView)) === 'login') {
    await submitPassword(page, { username, password: settings.demoPassword })
    await viewShown(page, 'home')
  }
  await page.getByTestId('workspace-nav-community').waitFor()
  await chatClientReady(page, 30_000)
}

// In the page: presses the side navigation entry of `section` and answers the milliseconds
// until the frame that draws its own content has painted (the shared loading state does
// not count).
export async function openSection([section, timeoutMs]) {
  const shown = () => {
    const main = document.querySelector('[data-testid="workspace-main"]')
    if (main?.dataset.section !== section) return false
    const pane = [...main.querySelectorAll(':scope > .home-section')].find((element) => element.offsetParent !== null)
    return Boolean(pane?.firstElementChild) && !pane.querySelector('[data-testid="pane-loading"], [data-testid="pane-load-failed"]')
  }
  const start = performance.now()
  document.querySelector(`[data-testid="workspace-nav-${section}"]`).click()
  const painted = await window.__bench.paintedAfter(shown, `section ${section} was not shown`, timeoutMs)
  return painted - start
}

// The proportional set size (PSS, shared pages split among their users) of every process
// this program started and of theirs (the shell, Chromium and its helpers), in MiB, by
// the name of the child of this process it descends from. Answers { total, parts }.
// Chromium's crash handler leaves the tree (init adopts it) and is not counted.
export function processMemory() {
  const parents = new Map()
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    const stat = readProc(name, 'stat')
    // The command name in parentheses may hold anything: the fields follow the last ')'.
    if (stat) parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]))
  }
  const children = new Map()
  for (const [pid, parent] of parents) children.set(parent, [...(children.get(parent) ?? []), pid])
  const parts = {}
  let total = 0
  for (const child of children.get(process.pid) ?? []) {
    const label = (readProc(child, 'comm') ?? String(child)).trim()
    let kib = 0
    for (const stack = [child]; stack.length;) {
      const pid = stack.pop()
      stack.push(...(children.get(pid) ?? []))
      kib += Number(/^Pss:\s+(\d+) kB/m.exec(readProc(pid, 'smaps_rollup') ?? '')?.[1] ?? 0)
    }
    parts[label] = (parts[label] ?? 0) + kib / 1024
    total += kib / 1024
  }
  return { total, parts }
}

// A file of /proc/<pid>/, or null once the process has ended.
function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, 'utf8')
  } catch {
    return null
  }
}

// processMemory() once it has settled: each sample follows a full garbage collection in
// every page of `context` and the pages' next idle moment, until two in a row differ by at
// most `margin` of the first. Answers the last sample with the number taken.
export async function settledMemory(context, { margin = 0.01, maxSamples = 30 } = {}) {
  const collect = async (page) => {
    const cdp = await context.newCDPSession(page)
    try {
      await cdp.send('HeapProfiler.collectGarbage')
    } finally {
      await cdp.detach()
    }
    await page.evaluate(() => new Promise((resolve) => requestIdleCallback(() => resolve())))
  }
  let last = null
  for (let samples = 1; samples <= maxSamples; samples += 1) {
    await Promise.all(context.pages().map(collect))
    const sample = processMemory()
    if (last && Math.abs(sample.total - last.total) <= margin * last.total) return { ...sample, samples }
    last = sample
  }
  throw new Error(`memory did not settle in ${maxSamples} samples (last ${last.total.toFixed(1)} MiB)`)
}

// What the benchmarks' in-page functions share, as window.__bench (page.evaluate sends a
// function as its text, so an in-page function cannot import it):
//   frame()        the next animation frame
//   afterPaint()   once the frame whose callbacks called it has painted
//   longTasks()    counts main-thread tasks over 50 ms (PerformanceObserver "longtask")
//                  from now; its stop() answers { longestMs, longTasks }
//   paintedAfter(shown, failure, timeoutMs)
//                  waits frame by frame until shown() holds, then until the frame that
//                  draws it has painted; answers performance.now() then. `failure` (a
//                  text or a function answering one) is thrown after timeoutMs.
//   scrollUntil(done, step, timeoutMs)
//                  calls step() once a frame until done() holds or the time is up, then
//                  waits a frame; answers the long tasks meanwhile, as longTasks().stop()
function installPageProbes() {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))
  // A message posted from a frame's callbacks is handled once that frame has painted.
  const afterPaint = () =>
    new Promise((resolve) => {
      const channel = new MessageChannel()
      channel.port1.onmessage = () => resolve()
      channel.port2.postMessage(null)
    })
  const longTasks = () => {
    const tasks = []
    const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((entry) => entry.duration)))
    observer.observe({ type: 'longtask' })
    return {
      stop() {
        observer.disconnect()
        return { longestMs: tasks.length ? Math.max(...tasks) : 0, longTasks: tasks.length }
      },
    }
  }
  window.__bench = {
    frame,
    afterPaint,
    longTasks,
    async paintedAfter(shown, failure, timeoutMs = 30_000) {
      const deadline = performance.now() + timeoutMs
      // Seen at a frame's start, the change is drawn by that very frame; seen on the call,
      // by the next one.
      if (shown()) await frame()
      else
        while (!shown()) {
          if (performance.now() > deadline) throw new Error(typeof failure === 'function' ? failure() : failure)
          await frame()
        }
      await afterPaint()
      return performance.now()
    },
    async scrollUntil(done, step, timeoutMs) {
      const tasks = longTasks()
      const deadline = performance.now() + timeoutMs
      while (performance.now() < deadline && !done()) {
        step()
        await frame()
      }
      await frame()
      return tasks.stop()
    },
  }
}

// In the page: notes when the answer of each request whose address matches `pattern` (a
// regular expression's source) arrived, through the request layer's XMLHttpRequest or
// fetch, as { url, at } in window[name].
export function watchAnswers([name, pattern]) {
  if (window[name]) return
  const answers = (window[name] = [])
  const matches = (url) => new RegExp(pattern).test(String(url))
  const open = XMLHttpRequest.prototype.open
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    if (matches(url)) this.addEventListener('load', () => answers.push({ url: String(url), at: performance.now() }))
    return open.call(this, method, url, ...rest)
  }
  const fetchOriginal = window.fetch
  window.fetch = async (input, init) => {
    const response = await fetchOriginal(input, init)
    const url = input instanceof Request ? input.url : String(input)
    if (matches(url)) answers.push({ url, at: performance.now() })
    return response
  }
}
