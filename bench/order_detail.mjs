#!/usr/bin/env node
// The order detail sheet with 18 proofs and 100 progress events, in `quillo --headless`
// with its window in Chromium against the stand-in on loopback (the order seeded through
// the admin API between the demo account and the provider, the provider signed in
// through the sign-in view):
//   detail: from the answer of the order's detail request (the request layer's
//           XMLHttpRequest or fetch) to the frame that shows the detail, each time the
//           sheet opens anew; also from the open request (the click) to that frame
//   tasks:  the longest main-thread task (PerformanceObserver "longtask") from the open
//           request to that frame
// Median of each over the runs.
// Options: --runs N (default 5); other options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, signedInBenchShell, watchAnswers } from './shellBench.mjs'

const PROOFS = 18
const EVENTS = 100
const DETAIL_GOAL_MS = 150
const LONG_TASK_GOAL_MS = 50

// In the page: opens the order sheet, waits for its proofs and events to show; answers the
// times from the answer and from the open request to the painting frame, and the longest task.
async function openAndPaint([orderId, events]) {
  window.__detailAnswers.length = 0
  const tasks = window.__bench.longTasks()
  const clicked = performance.now()
  window.dispatchEvent(new CustomEvent('zq:open-detail-sheet', { detail: { kind: 'order', orderId } }))
  const shown = () => document.querySelectorAll(`[data-sheet-key="order:${orderId}"] [data-testid="order-detail"] .sod-events li`).length === events
  const painted = await window.__bench.paintedAfter(shown, 'the order detail did not show')
  // Tasks still being reported arrive with the next turn.
  await new Promise((resolve) => setTimeout(resolve, 0))
  const { longestMs } = tasks.stop()
  const [answer] = window.__detailAnswers
  if (answer === undefined) throw new Error('the detail request was not seen')
  return { fromAnswer: painted - answer.at, fromClick: painted - clicked, longestMs }
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const { settings, line, standin } = await benchStandin()

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-order-detail-'))
const shell = new Harness()
try {
  await standin.reset()
  const order = await standin.orders.create({
    buyer: 'demo',
    provider: 'provider',
    status: 'IN_SERVICE',
    orderKind: 'COACHING',
    // Loopback addresses: the pictures cost their requests but never leave the machine.
    proofs: Array.from({ length: PROOFS }, (_, n) => ({
      kind: n < 9 ? 'LOGIN' : 'FINISH',
      uploader: 'provider',
      url: new URL(`/bench-proof-${n}.png`, line).href,
    })),
    events: Array.from({ length: EVENTS }, (_, n) => ({ title: `进度 ${n + 1}`, description: '大神更新了服务进度', minutesAgo: EVENTS - n })),
  })
  const orderId = String(order.id)
  const page = await signedInBenchShell(shell, { home, settings, username: 'provider' })
  // The workspace listens for the sheet's window event once its section shows.
  await page.getByTestId('workspace-section-masters').waitFor()
  await page.evaluate(watchAnswers, ['__detailAnswers', `/app/service-orders/${orderId}(\\?|$)`])

  const fromAnswer = []
  const fromClick = []
  const longest = []
  for (let run = 0; run < runs; run += 1) {
    const result = await page.evaluate(openAndPaint, [orderId, EVENTS])
    fromAnswer.push(result.fromAnswer)
    fromClick.push(result.fromClick)
    longest.push(result.longestMs)
    // Closed, so the next run mounts the sheet anew.
    await page.getByTestId('detail-sheet-close').click()
    await page.getByTestId('detail-sheet-host').waitFor({ state: 'detached' })
  }

  const answerMs = median(fromAnswer)
  const clickMs = median(fromClick)
  const longestMs = median(longest)
  console.log(`order detail: ${PROOFS} proofs, ${EVENTS} events, ${runs} runs`)
  console.log(
    `  answer to detail painted: median ${answerMs.toFixed(1)} ms (goal: within ${DETAIL_GOAL_MS} ms; runs: ${fromAnswer.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(`  click to detail painted:  median ${clickMs.toFixed(1)} ms (runs: ${fromClick.map((v) => v.toFixed(0)).join(', ')})`)
  console.log(
    `  longest task opening:     median ${longestMs.toFixed(1)} ms (goal: under ${LONG_TASK_GOAL_MS} ms; runs: ${longest.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(`#summary\torder detail painted after the answer (ms)\t${answerMs.toFixed(0)}\t${DETAIL_GOAL_MS}\t${(answerMs / DETAIL_GOAL_MS).toFixed(2)}`)
  console.log(`#summary\torder detail longest task (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (answerMs > DETAIL_GOAL_MS) missedGoal(`order detail: painted ${answerMs.toFixed(0)} ms after the answer, goal within ${DETAIL_GOAL_MS} ms`)
  if (longestMs >= LONG_TASK_GOAL_MS) missedGoal(`order detail: longest task ${longestMs.toFixed(0)} ms, goal under ${LONG_TASK_GOAL_MS} ms`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(0)
