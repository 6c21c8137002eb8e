#!/usr/bin/env node
// The wallet's bills with 5,000 entries, in `quillo --headless` with its window in Chromium
// against the stand-in on loopback (the demo account, its wallet active and its bills
// seeded through the admin API, signed in through the sign-in view):
//   first rows:   from the answer of the bills' first page (its resource timing's end) to
//                 the frame that shows its rows, each time the wallet page opens on "账单"
//   paging:       the longest main-thread task (PerformanceObserver "longtask") while the
//                 list is scrolled to its end, loading all 250 pages on the way
// Median of each over the runs; each run opens the wallet page anew.
// Options: --runs N (default 5); other options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, signedInBenchShell, watchAnswers } from './shellBench.mjs'

const BILLS = 5000
const FIRST_ROWS_GOAL_MS = 150
const LONG_TASK_GOAL_MS = 50
const PAGE_TIMEOUT_MS = 240_000

// In the page: opens the wallet page and answers the time from the first page's answer to
// the frame that shows its rows.
async function openBillsAndPaint() {
  window.__billAnswers.length = 0
  document.querySelector('[data-testid="me-rail-wallet"]').click()
  const painted = await window.__bench.paintedAfter(() => document.querySelector('[data-testid="bill-row"]'), 'no bill rows shown')
  const [answer] = window.__billAnswers
  if (answer === undefined) throw new Error('the bills request was not seen')
  return painted - answer.at
}

// In the page: scrolls the bills to their end, loading every page; answers the longest task.
async function pageToEnd(timeoutMs) {
  const list = document.querySelector('[data-testid="bills-list"]')
  const settled = () => !list.querySelector('[data-testid="wallet-load-next"]') && !list.querySelector('[data-testid="wallet-load-more"] [aria-busy="true"]')
  const tasks = await window.__bench.scrollUntil(
    () => settled() && list.scrollTop + list.clientHeight >= list.scrollHeight - 2,
    () => (list.scrollTop = list.scrollHeight),
    timeoutMs,
  )
  // The list renders only the rows in view; it names how many it has loaded.
  return { ...tasks, rows: Number(list.dataset.loadedRows) }
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const { settings, line, standin } = await benchStandin()

// The admin API's balance setting writes one bill per change.
async function seedBills(username, count) {
  const admin = new URL('/__admin/wallet/balance', line)
  for (let at = 0; at < count; at += 50) {
    await Promise.all(
      Array.from({ length: Math.min(50, count - at) }, (_, i) =>
        fetch(admin, { method: 'PUT', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ username, balanceCents: (at + i + 1) * 100 }) }),
      ).map(async (request) => {
        const response = await request
        if (!response.ok) throw new Error(`seeding bills: HTTP ${response.status}`)
      }),
    )
  }
}

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-bills-'))
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  await standin.setAccountSecurity('demo', { wallet: { walletStatus: '3', kycStatus: '1', realName: '张*' } })
  await seedBills('demo', BILLS)
  const page = await signedInBenchShell(shell, { home, settings })
  await page.getByTestId('me-rail-wallet').waitFor()
  await page.evaluate(watchAnswers, ['__billAnswers', '/app/wallet/balance/logs\\?'])

  const firstRows = []
  const longest = []
  let longTasks = 0
  for (let run = 0; run < runs; run += 1) {
    // Each run opens the wallet page from another page of the section.
    await page.getByTestId('me-rail-security').click()
    await page.getByTestId('me-wallet').waitFor({ state: 'detached' })
    firstRows.push(await page.evaluate(openBillsAndPaint))
    const paged = await page.evaluate(pageToEnd, PAGE_TIMEOUT_MS)
    if (paged.rows < BILLS) {
      console.log(`run ${run + 1}: the bills ended at ${paged.rows} rows`)
      ok = false
    }
    longest.push(paged.longestMs)
    longTasks += paged.longTasks
  }

  const firstMs = median(firstRows)
  const longestMs = median(longest)
  console.log(`wallet bills: ${BILLS} bills, ${runs} runs`)
  console.log(
    `  answer to first rows painted:  median ${firstMs.toFixed(1)} ms (goal: within ${FIRST_ROWS_GOAL_MS} ms; runs: ${firstRows.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  longest task paging to the end: median ${longestMs.toFixed(1)} ms (goal: under ${LONG_TASK_GOAL_MS} ms; ${longTasks} long tasks in all; runs: ${longest.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `#summary\twallet bills first rows after the answer (ms)\t${firstMs.toFixed(0)}\t${FIRST_ROWS_GOAL_MS}\t${(firstMs / FIRST_ROWS_GOAL_MS).toFixed(2)}`,
  )
  console.log(`#summary\twallet bills longest task paging (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (firstMs > FIRST_ROWS_GOAL_MS) missedGoal(`wallet bills: first rows ${firstMs.toFixed(0)} ms after the answer, goal within ${FIRST_ROWS_GOAL_MS} ms`)
  if (longestMs >= LONG_TASK_GOAL_MS) missedGoal(`wallet bills: longest task paging ${longestMs.toFixed(0)} ms, goal under ${LONG_TASK_GOAL_MS} ms`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
