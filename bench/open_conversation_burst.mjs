#!/usr/bin/env node
// A burst of 10,000 text messages from one peer into the conversation the user has open, in
// `quillo --headless` with its window in Chromium against the stand-in on loopback (the demo
// account signed in through the sign-in view into the chats section, the messages pushed
// through the chat service's admin inject, many in flight at once):
//   at rest:      from the last push until the view is at rest: the last message's row drawn
//                 and the message cache unchanged for REST_FRAMES frames
//   longest task: the longest main-thread task (PerformanceObserver "longtask") from the
//                 first push until rest
//   rows kept:    the open conversation's messages held by the message cache at rest, and
//                 the rows in the list
//   composer:     a click on the composer's text field every CLICK_EVERY_MS from the first
//                 push until rest: the time from the click's input event to its handler
//                 (event.timeStamp to handler), median and longest
// Baseline, in the same run and page: the same burst from another peer into a conversation
// that is loaded but not open (the list and the caches take it in, no list is drawn), with
// rest judged on the cache alone. Rows kept are set against the cache's window.
// Options: --messages N (default 10000), --parallel N (pushes in flight, default 32),
// --profile (a CPU profile of the open conversation's burst: the functions with the most
// own time, on stderr), --trace FILE (the Chromium trace of that burst to FILE, and its
// longest main-thread tasks with what took their time, on stderr); other options of
// bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, chatUserId, intOption, median, missedGoal, signedInBenchShell } from './shellBench.mjs'

const REST_GOAL_MS = 10_000
const LONG_TASK_GOAL_MS = 100
const CLICK_GOAL_MS = 100
const CLICK_EVERY_MS = 250
// The message cache's window (KEPT_MESSAGES of features/chat/stores/messageCache.js).
const WINDOW = 150
const REST_FRAMES = 10
const REST_TIMEOUT_MS = 900_000
const OPEN_PEER = 'bench_burst_open'
const QUIET_PEER = 'bench_burst_quiet'
const IDLE_PEER = 'bench_burst_idle'
const TRACE_CATEGORIES = ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'blink']
const TRACE_TASKS = 12

// The trace's longest main-thread tasks of the page's renderer, each with the events that
// took its time (own time, the events inside them taken out).
function longTaskBreakdown({ traceEvents }) {
  const mains = new Set(
    traceEvents
      .filter((event) => event.ph === 'M' && event.name === 'thread_name' && event.args?.name === 'CrRendererMain')
      .map((event) => `${event.pid}:${event.tid}`),
  )
  const byThread = new Map()
  for (const event of traceEvents) {
    const thread = `${event.pid}:${event.tid}`
    if (event.ph !== 'X' || !mains.has(thread) || !(event.dur > 0)) continue
    if (!byThread.has(thread)) byThread.set(thread, [])
    byThread.get(thread).push(event)
  }
  const label = (event) => {
    const data = event.args?.data ?? event.args?.beginData ?? {}
    const detail = data.type || data.functionName || (data.url ? data.url.split('/').pop() : '')
    return detail ? `${event.name}(${detail})` : event.name
  }
  const tasks = []
  for (const events of byThread.values()) {
    events.sort((a, b) => a.ts - b.ts || b.dur - a.dur)
    const stack = []
    for (const event of events) {
      while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= event.ts) stack.pop()
      const parent = stack.at(-1)
      event.own = event.dur
      if (parent) {
        parent.own -= event.dur
        event.task = parent.task
      } else {
        event.task = { dur: event.dur, ts: event.ts, events: [] }
        tasks.push(event.task)
      }
      event.task.events.push(event)
      stack.push(event)
    }
  }
  return tasks
    .sort((a, b) => b.dur - a.dur)
    .slice(0, TRACE_TASKS)
    .map((task) => {
      const own = new Map()
      for (const event of task.events) own.set(label(event), (own.get(label(event)) ?? 0) + event.own)
      const parts = [...own]
        .sort((a, b) => b[1] - a[1])
        .slice(0, 8)
        .map(([name, us]) => `${name} ${(us / 1000).toFixed(1)}`)
      return `task ${(task.dur / 1000).toFixed(0)} ms at ${(task.ts / 1000).toFixed(0)}: ${parts.join(', ')}`
    })
}

// In the page: starts counting long tasks and the composer's click delays.
function watchTasks() {
  window.__benchBurst = window.__bench.longTasks()
  window.__benchClicks = []
  if (!window.__benchClickWatch) {
    window.__benchClickWatch = true
    document.addEventListener(
      'click',
      (event) => {
        if (event.target?.closest?.('[data-testid="composer-editor"]')) window.__benchClicks?.push(performance.now() - event.timeStamp)
      },
      true,
    )
  }
}

// In the page: waits until `lastId` is the conversation's newest cached message (and, when
// `drawn`, its row is in the list) and the cache has not changed for `frames` frames; answers
// the wall clock then, the long tasks seen since watchTasks and what is kept.
async function untilRest({ conversationId, lastId, drawn, frames, timeoutMs }) {
  const { messageCache } = window.__quilloChat
  const viewport = () => document.querySelector('[data-testid="message-list-viewport"]')
  const { frame } = window.__bench
  const arrived = () => {
    if (messageCache.read(conversationId).messages.at(-1)?.messageID !== lastId) return false
    return !drawn || Boolean(viewport()?.querySelector(`[data-message-id="${CSS.escape(lastId)}"]`))
  }
  const deadline = performance.now() + timeoutMs
  let quiet = 0
  let revision = -1
  let restAt = 0
  while (performance.now() < deadline) {
    await frame()
    const now = messageCache.revision.value
    if (arrived() && now === revision) {
      if (quiet === 0) restAt = Date.now()
      quiet += 1
      if (quiet >= frames) break
    } else quiet = 0
    revision = now
  }
  return {
    rested: quiet >= frames,
    restAt,
    ...window.__benchBurst.stop(),
    clicks: window.__benchClicks.splice(0),
    kept: messageCache.read(conversationId).messages.length,
    rows: drawn ? (viewport()?.querySelectorAll('[data-testid="message-row"]').length ?? 0) : 0,
  }
}

const argv = process.argv.slice(2)
const messages = intOption(argv, '--messages', 10_000)
const parallel = intOption(argv, '--parallel', 32)
const profiling = argv.includes('--profile')
const tracing = argv.includes('--trace') ? argv[argv.indexOf('--trace') + 1] : ''
if (argv.includes('--trace') && !tracing) throw new Error('--trace needs a file name')
const { settings, standin } = await benchStandin()

const text = (to, body) => ({ conversationType: 'C2C', to, type: 'TIMTextElem', payload: { text: body } })

// Pushes `count` messages from `from`, `parallel` in flight, then one more alone: answers
// its id and the wall clock once the service took it.
async function burst(from, to, count) {
  let next = 0
  const worker = async () => {
    while (next < count - 1) {
      const n = next++
      await standin.chat.inject(from, text(to, `连发第 ${n + 1} 条`))
    }
  }
  await Promise.all(Array.from({ length: parallel }, worker))
  const last = await standin.chat.inject(from, text(to, `连发第 ${count} 条（最后一条）`))
  return { lastId: last.message.ID, lastPushAt: Date.now() }
}

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-burst-'))
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  const userId = await chatUserId(standin)
  await standin.chat.addUsers([
    { userID: OPEN_PEER, nick: '连发' },
    { userID: QUIET_PEER, nick: '后台' },
    { userID: IDLE_PEER, nick: '小明' },
  ])
  // A page of history each, before the sign-in: the chat client starts with the conversations.
  for (const peer of [OPEN_PEER, QUIET_PEER, IDLE_PEER]) {
    for (let i = 0; i < 30; i += 1) await standin.chat.inject(peer, text(userId, `早先第 ${i + 1} 条`))
  }

  const page = await signedInBenchShell(shell, { home, settings, chat: true })
  await page.getByTestId('workspace-nav-chats').click()
  const rows = page.locator('[data-testid="message-list-viewport"] [data-testid="message-row"]')
  const open = async (peer) => {
    await page.getByTestId(`conversation-row-C2C${peer}`).click()
    await page.waitForFunction((id) => window.__quilloChat.messageCache.isSynced(id), `C2C${peer}`, { timeout: 20_000 })
    await rows.first().waitFor()
  }

  // Clicks the composer's text field every CLICK_EVERY_MS until `done` (the input reaches the
  // page at once; the page answers it when its main thread is free).
  const editor = page.getByTestId('composer-editor')
  const clicking = async (done) => {
    const box = await editor.boundingBox()
    while (!done.value) {
      if (box) await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2)
      await new Promise((resolve) => setTimeout(resolve, CLICK_EVERY_MS))
    }
  }
  const measure = async (peer, drawn) => {
    await page.evaluate(watchTasks)
    const done = { value: false }
    const clicks = clicking(done)
    const { lastId, lastPushAt } = await burst(peer, userId, messages)
    console.error(`burst into C2C${peer}: pushed, waiting for rest`)
    const rest = await page.evaluate(untilRest, { conversationId: `C2C${peer}`, lastId, drawn, frames: REST_FRAMES, timeoutMs: REST_TIMEOUT_MS })
    done.value = true
    await clicks
    if (!rest.rested) {
      console.log(`burst into C2C${peer}: not at rest within ${REST_TIMEOUT_MS / 1000} s`)
      ok = false
    }
    return { ...rest, restMs: Math.max(0, rest.restAt - lastPushAt) }
  }

  // Baseline: loaded, then left for another conversation.
  await open(QUIET_PEER)
  await open(IDLE_PEER)
  const baseline = await measure(QUIET_PEER, false)
  await open(OPEN_PEER)
  const cdp = profiling ? await page.context().newCDPSession(page) : null
  const browser = tracing ? page.context().browser() : null
  if (browser) await browser.startTracing(page, { categories: TRACE_CATEGORIES })
  if (cdp) {
    await cdp.send('Profiler.enable')
    await cdp.send('Profiler.setSamplingInterval', { interval: 500 })
    await cdp.send('Profiler.start')
  }
  const quillo = await measure(OPEN_PEER, true)
  if (browser) {
    const trace = await browser.stopTracing()
    await writeFile(tracing, trace)
    for (const line of longTaskBreakdown(JSON.parse(trace.toString()))) console.error(`trace: ${line}`)
  }
  if (cdp) {
    const { profile } = await cdp.send('Profiler.stop')
    // Own time per function (samples x their intervals), and total time, what it called
    // included (once per sample however deep it recurs).
    const byId = new Map(profile.nodes.map((node) => [node.id, node]))
    const parentOf = new Map()
    for (const node of profile.nodes) for (const child of node.children ?? []) parentOf.set(child, node.id)
    const keyOf = (id) => {
      const { functionName, url, lineNumber } = byId.get(id).callFrame
      return `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber + 1}`
    }
    const own = new Map()
    const total = new Map()
    profile.samples.forEach((id, at) => {
      const ms = (profile.timeDeltas[at] ?? 0) / 1000
      own.set(keyOf(id), (own.get(keyOf(id)) ?? 0) + ms)
      const seen = new Set()
      for (let node = id; node !== undefined; node = parentOf.get(node)) seen.add(keyOf(node))
      for (const key of seen) total.set(key, (total.get(key) ?? 0) + ms)
    })
    const top = (map, count) => [...map].sort((a, b) => b[1] - a[1]).slice(0, count)
    for (const [key, ms] of top(own, 25)) console.error(`profile: ${ms.toFixed(0).padStart(7)} ms  ${key}`)
    const called = new Map([...total].filter(([key]) => !key.startsWith('(')))
    for (const [key, ms] of top(called, 30)) console.error(`profile total: ${ms.toFixed(0).padStart(7)} ms  ${key}`)
  }

  const ms = (value) => (value > 0 ? `${value.toFixed(0)} ms` : `none over 50 ms`)
  console.log(`open conversation burst: ${messages} messages from one peer, ${parallel} pushes in flight`)
  for (const [name, run] of [
    ['open conversation ', quillo],
    ['not open (baseline)', baseline],
  ]) {
    console.log(
      `  ${name}: at rest ${run.restMs.toFixed(0)} ms after the last push, longest task ${ms(run.longestMs)} (${run.longTasks} long tasks), ` +
        `${run.kept} messages kept${run.rows ? `, ${run.rows} rows in the list` : ''}, ` +
        `composer click answered in ${median(run.clicks).toFixed(0)} ms median, ${Math.max(0, ...run.clicks).toFixed(0)} ms longest (${run.clicks.length} clicks)`,
    )
  }
  console.log(
    `  goals: at rest within ${REST_GOAL_MS} ms of the last push, no task over ${LONG_TASK_GOAL_MS} ms, the composer answering a click within ${CLICK_GOAL_MS} ms, at most ${WINDOW} rows kept`,
  )
  const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : '-')
  console.log(
    `#summary\topen conversation burst at rest after last push (ms)\t${quillo.restMs.toFixed(0)}\t${baseline.restMs.toFixed(0)}\t${ratio(quillo.restMs, baseline.restMs)}`,
  )
  console.log(
    `#summary\topen conversation burst longest task (ms)\t${quillo.longestMs.toFixed(0)}\t${baseline.longestMs.toFixed(0)}\t${ratio(quillo.longestMs, baseline.longestMs)}`,
  )
  const clickMax = (run) => Math.max(0, ...run.clicks)
  console.log(
    `#summary\topen conversation burst composer click, median (ms)\t${median(quillo.clicks).toFixed(0)}\t${median(baseline.clicks).toFixed(0)}\t${ratio(median(quillo.clicks), median(baseline.clicks))}`,
  )
  console.log(
    `#summary\topen conversation burst composer click, longest (ms)\t${clickMax(quillo).toFixed(0)}\t${clickMax(baseline).toFixed(0)}\t${ratio(clickMax(quillo), clickMax(baseline))}`,
  )
  console.log(`#summary\topen conversation burst rows kept\t${quillo.kept}\t${WINDOW}\t${ratio(quillo.kept, WINDOW)}`)
  if (quillo.restMs > REST_GOAL_MS)
    missedGoal(`open conversation burst: at rest ${quillo.restMs.toFixed(0)} ms after the last push, goal within ${REST_GOAL_MS} ms`)
  if (quillo.longestMs > LONG_TASK_GOAL_MS)
    missedGoal(`open conversation burst: longest task ${quillo.longestMs.toFixed(0)} ms, goal none over ${LONG_TASK_GOAL_MS} ms`)
  if (clickMax(quillo) > CLICK_GOAL_MS)
    missedGoal(`open conversation burst: the composer answered a click after ${clickMax(quillo).toFixed(0)} ms, goal within ${CLICK_GOAL_MS} ms`)
  // More rows than the window is a wrong result, not a slow one.
  if (quillo.kept > WINDOW) ok = false
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
