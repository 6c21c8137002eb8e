#!/usr/bin/env node
// The chat client's receive path in Chromium, against the stand-in chat service in this process.
//   latency: from the service writing a MESSAGE_RECEIVED frame to the record reaching
//            imService's message callback, median and p95, against a bare page that parses
//            the same frames from the same server (the two take turns, one message at a time)
//   burst:   2000 messages within a second from 200 senders (200 conversations) through the
//            admin API: how many reach the callback, and the longest main-thread task
// Options: --samples N (messages per page, default 300), --burst N (default 2000),
// --senders N (default 200), --profile FILE (the measured page's CPU profile over the burst,
// for Chromium's DevTools); other options of bench/run are ignored.
// Needs `npm ci` in frontend/, standin/ and tests/e2e/, and Chromium (QUILLO_CHROMIUM,
// default /usr/bin/chromium).
import { fork } from 'node:child_process'
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import { createServer } from 'node:http'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { extname, join } from 'node:path'
import { performance } from 'node:perf_hooks'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { createAdminClient } from '../standin/adminClient.mjs'
import { epochClock } from './chat_latency/probe.js'

const ROOT = fileURLToPath(new URL('..', import.meta.url))
const PAGES = join(ROOT, 'bench', 'chat_latency')
const CHROMIUM = process.env.QUILLO_CHROMIUM || '/usr/bin/chromium'
const APP_ID = 1400000001
const LATENCY_GAP_MS = 20
const WARMUP = 30
const BURST_WINDOW_MS = 1000
const BURST_SLOTS = 20
const DELIVERY_TIMEOUT_MS = 60_000
const LONG_TASK_BUDGET_MS = 50
const MEDIAN_BUDGET_MS = 2

function options(argv) {
  const wanted = { '--samples': 300, '--burst': 2000, '--senders': 200 }
  let profile = null
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--profile') {
      profile = argv[i + 1]
      if (!profile) throw new Error('--profile needs a file name')
      i += 1
      continue
    }
    if (!(argv[i] in wanted)) continue
    const value = Number(argv[i + 1])
    if (!Number.isInteger(value) || value < 1) throw new Error(`${argv[i]} needs a positive whole number, got ${argv[i + 1] ?? 'nothing'}`)
    wanted[argv[i]] = value
    i += 1
  }
  return { samples: wanted['--samples'], burst: wanted['--burst'], senders: wanted['--senders'], profile }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
const summary = (what, measured, baseline, ratio) => console.log(`#summary\t${what}\t${measured}\t${baseline}\t${ratio.toFixed(2)}`)

// The measured page, bundled the way the front end builds (the SDK layer a chunk of its own):
// the front end's own configuration, so its plug-ins and aliases resolve the same imports.
async function buildPage(outDir, { minify }) {
  const require = createRequire(join(ROOT, 'frontend', 'package.json'))
  const { build } = await import(pathToFileURL(require.resolve('vite')).href)
  await build({
    configFile: join(ROOT, 'frontend', 'vite.config.js'),
    root: join(ROOT, 'frontend'),
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      modulePreload: false,
      minify,
      rolldownOptions: { input: join(PAGES, 'page.js'), output: { entryFileNames: 'page.js', chunkFileNames: 'chunk-[hash].js' } },
    },
  })
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript' }

function servePages(outDir) {
  const files = { '/bare.html': join(PAGES, 'bare.html'), '/quillo.html': join(PAGES, 'quillo.html'), '/probe.js': join(PAGES, 'probe.js') }
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://x').pathname
    const file = files[path] ?? (/^\/[\w.-]+\.js$/.test(path) ? join(outDir, path) : null)
    try {
      if (!file) throw new Error('not served')
      const body = await readFile(file)
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' })
      response.end(body)
    } catch {
      response.writeHead(404).end()
    }
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

// The service in a child process; answers its origin and a reader of its send stamps.
async function startService(pageOrigin) {
  const child = fork(join(PAGES, 'service.mjs'), [], {
    env: { ...process.env, BENCH_PAGE_ORIGIN: pageOrigin, BENCH_CHAT_APP_ID: String(APP_ID) },
    stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
  })
  const { origin, clockUrl } = await new Promise((resolve, reject) => {
    child.once('message', (message) => resolve(message))
    child.once('exit', (code) => reject(new Error(`the stand-in exited before it listened (status ${code})`)))
  })
  const stamps = () =>
    new Promise((resolve) => {
      child.once('message', (message) => resolve(new Map(message.stamps)))
      child.send('stamps')
    })
  const stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null) return resolve()
      child.once('exit', resolve)
      child.disconnect()
    })
  return { origin, clockUrl, stamps, stop }
}

async function openPage(browser, origin, file, start) {
  const context = await browser.newContext()
  const page = await context.newPage()
  page.on('pageerror', (error) => console.error(`${file}: ${error.message}`))
  await page.goto(`${origin}/${file}`)
  await page.waitForFunction(() => typeof window.benchStart === 'function')
  if ((await page.evaluate((args) => window.benchStart(args), start)) !== true) throw new Error(`${file}: the chat sign-in failed`)
  return page
}

function latencies(arrivals, stamps, prefix) {
  const values = []
  for (const [text, at] of arrivals) {
    if (!text.startsWith(prefix)) continue
    const sentAt = stamps.get(text)
    if (sentAt === undefined) throw new Error(`no send time for "${text}"`)
    values.push(at - sentAt)
  }
  return values.sort((a, b) => a - b)
}

// `burst` injections in BURST_SLOTS equal slots over one second (as fast as the service
// takes them when it cannot keep that pace); answers what reached the page and its longest task.
async function runBurst(page, { burst, inject, clock, profile }) {
  await page.evaluate(() => window.benchProbe.reset())
  const profiler = profile ? await page.context().newCDPSession(page) : null
  if (profiler) {
    await profiler.send('Profiler.enable')
    await profiler.send('Profiler.setSamplingInterval', { interval: 200 })
    await profiler.send('Profiler.start')
  }
  const perSlot = Math.ceil(burst / BURST_SLOTS)
  const began = performance.now()
  const beganAt = clock()
  for (let slot = 0, n = 0; n < burst; slot += 1) {
    const batch = []
    for (; batch.length < perSlot && n < burst; n += 1) batch.push(inject(n))
    await Promise.all(batch)
    await sleep(began + ((slot + 1) * BURST_WINDOW_MS) / BURST_SLOTS - performance.now())
  }
  const injectedMs = performance.now() - began
  const arrivals = []
  const seen = new Set()
  const deadline = performance.now() + DELIVERY_TIMEOUT_MS
  while (seen.size < burst && performance.now() < deadline) {
    await sleep(250)
    for (const arrival of await page.evaluate(() => window.benchArrivals())) {
      if (!arrival[0].startsWith('burst ')) continue
      arrivals.push(arrival)
      seen.add(arrival[0])
    }
  }
  if (profiler) {
    const { profile: cpuProfile } = await profiler.send('Profiler.stop')
    await writeFile(profile, JSON.stringify(cpuProfile))
    console.log(`chat burst: the measured page's CPU profile is in ${profile}`)
  }
  await sleep(300)
  const drainedMs = arrivals.length ? Math.max(...arrivals.map(([, at]) => at)) - beganAt : NaN
  return {
    arrivals,
    injectedMs,
    delivered: seen.size,
    twice: arrivals.length - seen.size,
    drainedMs,
    probe: await page.evaluate(() => window.benchProbe.read()),
  }
}

async function main() {
  const { samples, burst, senders, profile } = options(process.argv.slice(2))
  const { chromium } = createRequire(join(ROOT, 'tests', 'e2e', 'package.json'))('playwright-core')
  const clock = epochClock()
  const work = await mkdtemp(join(tmpdir(), 'quillo-chat-bench-'))
  let pages
  let service
  let browser
  try {
    await buildPage(join(work, 'page'), { minify: !profile })
    pages = await servePages(join(work, 'page'))
    const pageOrigin = `http://127.0.0.1:${pages.address().port}`
    service = await startService(pageOrigin)
    const admin = createAdminClient(service.origin)
    const socketUrl = `${service.origin.replace(/^http/, 'ws')}/im/socket`

    const senderIds = Array.from({ length: senders }, (_, i) => `bench-sender-${i}`)
    const users = ['bench-bare', 'bench-quillo', ...senderIds]
    for (let i = 0; i < users.length; i += 100) await admin.chat.addUsers(users.slice(i, i + 100).map((userID) => ({ userID })))
    const signIn = async (userID) => ({ socketUrl, clockUrl: service.clockUrl, appId: APP_ID, userID, userSig: (await admin.chat.sig(userID)).userSig })

    browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'] })
    const bare = await openPage(browser, pageOrigin, 'bare.html', await signIn('bench-bare'))
    const quillo = await openPage(browser, pageOrigin, 'quillo.html', await signIn('bench-quillo'))

    // Latency: the pages take turns, one message in flight, so neither shares the thread.
    const text = (conversationType, to, body) => ({ conversationType, to, type: 'TIMTextElem', payload: { text: body } })
    for (let i = 0; i < WARMUP + samples; i += 1) {
      const tag = i < WARMUP ? `lat warm-${i}` : `lat ${i}`
      for (const to of ['bench-bare', 'bench-quillo']) {
        await admin.chat.inject(senderIds[0], text('C2C', to, `${tag} ${to}`))
        await sleep(LATENCY_GAP_MS)
      }
    }
    await sleep(200)
    const sent = await service.stamps()
    const measured = {}
    for (const [name, page] of [
      ['bare', bare],
      ['quillo', quillo],
    ]) {
      const arrivals = (await page.evaluate(() => window.benchArrivals())).filter(([body]) => !body.startsWith('lat warm-'))
      const values = latencies(arrivals, sent, 'lat ')
      if (values.length !== samples) throw new Error(`${name} page: ${values.length} of ${samples} messages arrived`)
      measured[name] = { median: quantile(values, 0.5), p95: quantile(values, 0.95) }
    }
    const { bare: b, quillo: q } = measured
    const difference = q.median - b.median
    console.log(`chat receive latency, service frame to callback (${samples} messages each, ms)`)
    console.log(`  imService callback  median ${q.median.toFixed(3)}  p95 ${q.p95.toFixed(3)}`)
    console.log(`  bare page JSON.parse  median ${b.median.toFixed(3)}  p95 ${b.p95.toFixed(3)}`)
    console.log(
      `  difference  median ${difference.toFixed(3)}  p95 ${(q.p95 - b.p95).toFixed(3)}  (goal: median within ${MEDIAN_BUDGET_MS})  ${difference <= MEDIAN_BUDGET_MS ? 'met' : 'MISSED'}`,
    )
    summary('chat receive latency, median (ms)', q.median.toFixed(3), b.median.toFixed(3), q.median / b.median)
    summary('chat receive latency, p95 (ms)', q.p95.toFixed(3), b.p95.toFixed(3), q.p95 / b.p95)

    // Burst: the same burst to the bare page, then to the measured one.
    const inject = (n, to) => admin.chat.inject(senderIds[n % senders], text('C2C', to, `burst ${n} ${to}`))
    const burstOf = {}
    for (const [name, page] of [
      ['bare', bare],
      ['quillo', quillo],
    ]) {
      burstOf[name] = await runBurst(page, { burst, inject: (n) => inject(n, `bench-${name}`), clock, profile: name === 'quillo' ? profile : null })
    }
    // Long-task entries start at 50 ms: without any, the page stayed under the budget.
    const longestOf = ({ probe }) => (probe.longtaskSupported ? probe.longest : probe.widestGap)
    const shown = (ms) => (ms < LONG_TASK_BUDGET_MS ? `<${LONG_TASK_BUDGET_MS}` : ms.toFixed(1))
    console.log(`chat burst: ${burst} messages from ${senders} senders (one conversation each)`)
    const burstSent = await service.stamps()
    for (const name of ['quillo', 'bare']) {
      const { arrivals, injectedMs, delivered, twice, drainedMs, probe } = burstOf[name]
      const waits = latencies(arrivals, burstSent, 'burst ')
      const inPage = name === 'quillo' ? latencies(arrivals, new Map(await quillo.evaluate(() => window.benchSocketArrivals())), 'burst ') : null
      console.log(
        `  ${name === 'quillo' ? 'imService callback' : 'bare page JSON.parse'}  injected in ${injectedMs.toFixed(0)} ms, delivered ${delivered} of ${burst}${twice ? ` (${twice} twice)` : ''}, the last ${drainedMs.toFixed(0)} ms after the first injection; frame to arrival median ${quantile(waits, 0.5).toFixed(1)} ms, p95 ${quantile(waits, 0.95).toFixed(1)} ms${inPage ? ` (socket message to callback in the page median ${quantile(inPage, 0.5).toFixed(2)} ms, p95 ${quantile(inPage, 0.95).toFixed(2)} ms)` : ''}; longest task ${shown(longestOf(burstOf[name]))} ms (${probe.longtaskSupported ? `${probe.longTasks} long tasks` : 'no long-task entries: widest timer gap'}; widest 5 ms timer gap ${probe.widestGap.toFixed(1)} ms)`,
      )
    }
    const { delivered, twice } = burstOf.quillo
    const longest = longestOf(burstOf.quillo)
    const bareLongest = longestOf(burstOf.bare)
    console.log(
      `  goals: all ${burst} delivered once ${delivered === burst && !twice ? 'met' : 'MISSED'}; longest task under ${LONG_TASK_BUDGET_MS} ms ${longest < LONG_TASK_BUDGET_MS ? 'met' : 'MISSED'}`,
    )
    summary('chat burst, messages delivered', String(delivered), String(burstOf.bare.delivered), delivered / burstOf.bare.delivered)
    summary(
      'chat burst, longest task (ms)',
      shown(longest),
      shown(bareLongest),
      Math.max(longest, LONG_TASK_BUDGET_MS) / Math.max(bareLongest, LONG_TASK_BUDGET_MS),
    )
    if (delivered !== burst || twice) process.exitCode = 1
  } finally {
    await browser?.close().catch(() => {})
    await service?.stop()
    pages?.close()
    await rm(work, { recursive: true, force: true })
  }
}

main().catch((error) => {
  console.error(`chat_latency: ${error.message}`)
  process.exit(1)
})
