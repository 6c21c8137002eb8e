#!/usr/bin/env node
// The conversation list with 5,000 conversations, in `quillo --headless` with its window in
// Chromium against the stand-in on loopback (the demo account, its conversations seeded
// through the admin API, signed in through the sign-in view into the workspace):
//   first paint: from a click on the workspace's chats entry to the frame that shows the
//                section's first rows
//   scrolling:   the longest main-thread task (PerformanceObserver "longtask") while the
//                list is scrolled from top to end, loading its pages on the way
//   new message: from the chat client's message callback to the frame whose first row is
//                that conversation (a conversation from the end of the list), and the longest
//                task while the messages and the list updates they cause (the changed
//                conversations the chat client passes on, the list's syncs) are handled
// Median of each over the runs; each run enters the chats section anew (the workspace
// rebuilds it on each visit) and leaves it for the first section at its end.
// Options: --runs N (default 5), --messages N (new messages per run, default 5), --trace
// FILE (a Chrome trace of the last run's scrolling, for the Performance panel); other
// options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, chatUserId, intOption, median, missedGoal, signedInBenchShell, startTrace, traceOption } from './shellBench.mjs'

const CONVERSATIONS = 5000
const LONG_TASK_GOAL_MS = 50
const FRAME_MS = 1000 / 60
const SCROLL_TIMEOUT_MS = 180_000

// In the page: opens the chats section and answers the time to the frame showing its first rows.
async function openChatsAndPaint() {
  const start = performance.now()
  document.querySelector('[data-testid="workspace-nav-chats"]').click()
  const rows = () => document.querySelectorAll('[data-testid^="conversation-row-"]').length
  return (await window.__bench.paintedAfter(() => rows() > 0, 'no rows shown')) - start
}

// In the page: scrolls the list from top to end, loading every page; answers the longest task.
async function scrollToEnd(timeoutMs) {
  const { store } = window.__quilloConversations
  const viewport = document.querySelector('[data-testid="conversation-list-viewport"]')
  const { frame } = window.__bench
  const tasks = window.__bench.longTasks()
  const deadline = performance.now() + timeoutMs
  viewport.scrollTop = 0
  await frame()
  while (performance.now() < deadline) {
    const atEnd = viewport.scrollTop + viewport.clientHeight >= viewport.scrollHeight - 2
    if (atEnd && store.state.finished && !store.state.loadingMore) break
    viewport.scrollTop += 480
    await frame()
  }
  await frame()
  return { ...tasks.stop(), rows: store.conversations.value.length, finished: store.state.finished }
}

// In the page: scrolls to the top and waits, from the next message callback, for the frame
// whose first row is `conversationId`.
function watchTopRow(conversationId) {
  const { imService } = window.__quilloChat
  const viewport = document.querySelector('[data-testid="conversation-list-viewport"]')
  viewport.scrollTop = 0
  window.__topRowWait = new Promise((resolve, reject) => {
    let start = 0
    const stop = imService.on('messageReceived', (records) => {
      if (!start && records.some((record) => record.conversationID === conversationId)) start = performance.now()
    })
    const timeout = setTimeout(() => reject(new Error(`row ${conversationId} never reached the top`)), 20_000)
    const check = () => {
      const first = document.querySelector('[data-testid^="conversation-row-"]')
      if (start && first?.dataset.conversationId === conversationId) {
        clearTimeout(timeout)
        stop()
        return resolve(performance.now() - start)
      }
      requestAnimationFrame(check)
    }
    requestAnimationFrame(check)
  })
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const messagesPerRun = intOption(argv, '--messages', 5)
const traceFile = traceOption(argv)
const { settings, standin } = await benchStandin()

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-convlist-'))
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  // Seeded before the sign-in: the chat client starts with them rather than taking 5,000 pushes.
  const userId = await chatUserId(standin)
  await standin.seedConversations(userId, CONVERSATIONS, 'bench')
  // The workspace signs the chat client in on its own.
  const page = await signedInBenchShell(shell, { home, settings, chat: true })
  await page.getByTestId('workspace-nav-chats').waitFor()

  const paint = []
  const longest = []
  const toTop = []
  const messageTasks = []
  let longTasks = 0
  for (let run = 0; run < runs; run += 1) {
    paint.push(await page.evaluate(openChatsAndPaint))
    const stopTrace = traceFile && run === runs - 1 ? await startTrace(page, traceFile) : null
    const scrolled = await page.evaluate(scrollToEnd, SCROLL_TIMEOUT_MS)
    if (stopTrace) console.log(`run ${run + 1}: trace of the scrolling in ${traceFile} (${await stopTrace()} events)`)
    if (!scrolled.finished || scrolled.rows < CONVERSATIONS) {
      console.log(`run ${run + 1}: the list ended at ${scrolled.rows} rows (finished: ${scrolled.finished})`)
      ok = false
    }
    longest.push(scrolled.longestMs)
    longTasks += scrolled.longTasks
    await page.evaluate(() => {
      window.__messageTasks = window.__bench.longTasks()
    })
    for (let i = 0; i < messagesPerRun; i += 1) {
      // The last row: the conversation furthest from the top.
      const target = await page.evaluate(() => window.__quilloConversations.store.conversations.value.at(-1).id)
      await page.evaluate(watchTopRow, target)
      await standin.chat.inject(target.replace(/^C2C/, ''), {
        conversationType: 'C2C',
        to: userId,
        type: 'TIMTextElem',
        payload: { text: `新消息 ${run}-${i}` },
      })
      toTop.push(await page.evaluate(() => window.__topRowWait))
    }
    // The chat client's coalesced list updates of these messages land before the next
    // run scrolls, not during it.
    await page.waitForFunction(() => window.__quilloChat.imService.conversationListTimer === null, null, { timeout: 15_000 })
    messageTasks.push(await page.evaluate(() => window.__messageTasks.stop().longestMs))
    await page.getByTestId('workspace-nav-masters').click()
    await page.getByTestId('conversation-list-pane').waitFor({ state: 'detached' })
  }

  const paintMs = median(paint)
  const longestMs = median(longest)
  const topMs = median(toTop)
  console.log(`conversation list: ${CONVERSATIONS} conversations, ${runs} runs, ${toTop.length} new messages`)
  console.log(`  first paint of the list:        median ${paintMs.toFixed(1)} ms (runs: ${paint.map((v) => v.toFixed(0)).join(', ')})`)
  console.log(
    `  longest task while scrolling:   median ${longestMs.toFixed(1)} ms (goal: under ${LONG_TASK_GOAL_MS} ms; ${longTasks} long tasks in all; runs: ${longest.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(`  new message to its row on top:  median ${topMs.toFixed(1)} ms = ${(topMs / FRAME_MS).toFixed(1)} frames (goal: within 2 frames)`)
  console.log(
    `  longest task around new messages (the list updates they cause, read and merged): median ${median(messageTasks).toFixed(1)} ms (runs: ${messageTasks.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(`#summary\tconversation list first paint (ms)\t${paintMs.toFixed(0)}`)
  console.log(
    `#summary\tconversation list longest task scrolling (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`,
  )
  if (longestMs >= LONG_TASK_GOAL_MS) missedGoal(`conversation list: longest task scrolling ${longestMs.toFixed(0)} ms, goal under ${LONG_TASK_GOAL_MS} ms`)
  if (topMs > 2 * FRAME_MS) missedGoal(`conversation list: new message to its row on top ${topMs.toFixed(0)} ms, goal within 2 frames`)
  console.log(`#summary\tconversation list new message to top (ms)\t${topMs.toFixed(0)}\t${(2 * FRAME_MS).toFixed(0)}\t${(topMs / (2 * FRAME_MS)).toFixed(2)}`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
