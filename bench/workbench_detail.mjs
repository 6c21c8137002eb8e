#!/usr/bin/env node
// The order workbench's detail, stepping through 50 orders (each with 9 proofs and 40
// progress events) in `quillo --headless` with its window in Chromium against the stand-in
// on loopback (the orders seeded through the admin API in the staff member's charge, the
// staff member signed in through the sign-in view):
//   detail: from the answer of the order's detail request to the frame that shows its
//           progress, for each row pressed; also from the press to that frame
//   tasks:  the longest main-thread task (PerformanceObserver "longtask") from the press
//           to that frame
// Median of each over the 50 orders.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, median, missedGoal, signedInBenchShell, watchAnswers } from './shellBench.mjs'

const ORDERS = 50
const PROOFS = 9
const EVENTS = 40
const DETAIL_GOAL_MS = 100
const LONG_TASK_GOAL_MS = 50

// The workbench's detail requests, by the order's id.
const DETAIL_ADDRESS = '/app/staff/order/orders/(\\d+)(\\?|$)'

// In the page: presses the row's button, waits for the order's progress to show; answers
// the times from the answer and from the press to the painting frame, and the longest task.
async function pressAndPaint([orderId, events, address]) {
  window.__detailAnswers.length = 0
  const tasks = window.__bench.longTasks()
  const pressed = performance.now()
  document.querySelector(`[data-testid="workbench-open-${orderId}"]`).click()
  const shown = () =>
    document.querySelectorAll(`[data-testid="workbench-detail"][data-order="${orderId}"][data-loading="false"] [data-testid="detail-progress"] li`).length ===
    events
  const painted = await window.__bench.paintedAfter(shown, `the detail of ${orderId} did not show`)
  await new Promise((resolve) => setTimeout(resolve, 0))
  const { longestMs } = tasks.stop()
  const answer = window.__detailAnswers.findLast((entry) => new RegExp(address).exec(entry.url)[1] === orderId)
  if (answer === undefined) throw new Error('the detail request was not seen')
  return { fromAnswer: painted - answer.at, fromPress: painted - pressed, longestMs }
}

const { settings, line, standin } = await benchStandin()
const home = await mkdtemp(join(tmpdir(), 'quillo-bench-workbench-detail-'))
const shell = new Harness()
try {
  await standin.reset()
  await standin.workbench.setStaff('staff', { maxActiveTasks: 1000 })
  const entry = (n) => ({
    buyer: 'demo',
    provider: 'provider',
    staff: 'staff',
    status: 'IN_SERVICE',
    orderKind: 'COACHING',
    gameId: '1',
    serviceType: 'COACHING',
    zoneId: '11',
    paidOutside: true,
    packageName: `上分套餐 ${n + 1}`,
    // Loopback addresses: the pictures cost their requests but never leave the machine.
    proofs: Array.from({ length: PROOFS }, (_, p) => ({ kind: 'LOGIN', uploader: 'provider', url: new URL(`/bench-proof-${n}-${p}.png`, line).href })),
    events: Array.from({ length: EVENTS }, (_, e) => ({ title: `进度 ${e + 1}`, description: '大神更新了服务进度', minutesAgo: EVENTS - e })),
  })
  await standin.orders.createMany(Array.from({ length: ORDERS }, (_, n) => entry(n)))

  const page = await signedInBenchShell(shell, { home, settings, username: 'staff' })
  await page.getByTestId('workspace-section-masters').waitFor()
  await page.evaluate(watchAnswers, ['__detailAnswers', DETAIL_ADDRESS])
  await page.getByTestId('workspace-nav-order-workbench').click()
  await page.locator('[data-testid="workbench-orders"][data-loaded="true"]').waitFor()

  const fromAnswer = []
  const fromPress = []
  const longest = []
  while (fromAnswer.length < ORDERS) {
    const ids = await page.evaluate(() =>
      [...document.querySelectorAll('[data-testid^="workbench-open-"]')].map((button) => button.dataset.testid.slice('workbench-open-'.length)),
    )
    for (const id of ids) {
      const result = await page.evaluate(pressAndPaint, [id, EVENTS, DETAIL_ADDRESS])
      fromAnswer.push(result.fromAnswer)
      fromPress.push(result.fromPress)
      longest.push(result.longestMs)
    }
    if (fromAnswer.length >= ORDERS) break
    const first = ids[0]
    await page.getByTestId('workbench-next-page').click()
    await page.waitForFunction((first) => !document.querySelector(`[data-testid="workbench-open-${first}"]`), first)
  }

  const answerMs = median(fromAnswer)
  const pressMs = median(fromPress)
  const longestMs = median(longest)
  const worstTask = Math.max(...longest)
  console.log(`workbench detail: ${ORDERS} orders, ${PROOFS} proofs and ${EVENTS} events each`)
  console.log(`  answer to detail painted: median ${answerMs.toFixed(1)} ms (goal: within ${DETAIL_GOAL_MS} ms)`)
  console.log(`  press to detail painted:  median ${pressMs.toFixed(1)} ms`)
  console.log(
    `  longest task per step:    median ${longestMs.toFixed(1)} ms, worst ${worstTask.toFixed(1)} ms (goal: under ${LONG_TASK_GOAL_MS} ms; steps over it: ${longest.flatMap((ms, step) => (ms >= LONG_TASK_GOAL_MS ? [`#${step + 1} ${ms.toFixed(0)} ms`] : [])).join(', ') || 'none'})`,
  )
  console.log(`#summary\tworkbench detail painted after the answer (ms)\t${answerMs.toFixed(0)}\t${DETAIL_GOAL_MS}\t${(answerMs / DETAIL_GOAL_MS).toFixed(2)}`)
  console.log(`#summary\tworkbench detail longest task (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (answerMs > DETAIL_GOAL_MS) missedGoal(`workbench detail: painted ${answerMs.toFixed(0)} ms after the answer, goal within ${DETAIL_GOAL_MS} ms`)
  if (worstTask >= LONG_TASK_GOAL_MS) missedGoal(`workbench detail: a task of ${worstTask.toFixed(0)} ms, goal under ${LONG_TASK_GOAL_MS} ms`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(0)
