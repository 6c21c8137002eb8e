#!/usr/bin/env node
// The provider's order list with 2,000 orders, in `quillo --headless` with its window in
// Chromium against the stand-in on loopback (the orders seeded through the admin API, the
// seeded provider signed in through the sign-in view, the provider desk open):
//   first page:  from the answer of the "进行中" tab's first page (the request layer's
//                load) to the frame that shows its cards, each time the tab is switched to
//   paging:      the longest main-thread task (PerformanceObserver "longtask") while the
//                list is scrolled to its end, loading all 100 pages on the way
// Median of each over the runs; each run switches from "待接" to "进行中".
// Options: --runs N (default 5); other options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, signedInBenchShell, watchAnswers } from './shellBench.mjs'

const ORDERS = 2000
const WAITING = 20
const FIRST_PAGE_GOAL_MS = 150
const LONG_TASK_GOAL_MS = 50
const PAGE_TIMEOUT_MS = 240_000

// In the page: shows "待接" (`key`) and waits until the list shows its cards (`expected` loaded).
async function showTab([key, expected]) {
  const list = () => document.querySelector('[data-testid="service-order-list"]')
  document.querySelector(`[data-testid="order-tab"][data-tab="${key}"]`).click()
  const deadline = performance.now() + 30_000
  // The cards of the tab shown before stay until the new page replaces them.
  const firstStatus = () => list()?.querySelector('[data-testid="provider-order-status"]')?.textContent.trim()
  while (!(list()?.dataset.tab === key && Number(list().dataset.loadedRows) >= expected && firstStatus() === '待接单')) {
    if (performance.now() > deadline) throw new Error(`tab ${key} showed no cards`)
    await window.__bench.frame()
  }
}

// In the page: switches to "进行中" and answers the time from its first page's answer to
// the frame that paints its cards.
async function switchAndPaint() {
  window.__orderAnswers.length = 0
  const list = document.querySelector('[data-testid="service-order-list"]')
  const firstCard = () => list.querySelector('[data-testid="provider-order-card"]')?.dataset.orderId
  // The "待接" cards stay until the new page replaces them.
  const before = firstCard()
  document.querySelector('[data-testid="order-tab"][data-tab="ongoing"]').click()
  const painted = await window.__bench.paintedAfter(
    () => list.dataset.tab === 'ongoing' && firstCard() && firstCard() !== before,
    () =>
      `no ongoing cards shown: ${JSON.stringify({ tab: list.dataset.tab, rows: list.dataset.loadedRows, before, now: firstCard(), answers: window.__orderAnswers })}`,
  )
  const answer = window.__orderAnswers.find((entry) => entry.url.includes('excludeStatuses'))
  if (!answer) throw new Error('the ongoing page request was not seen')
  return painted - answer.at
}

// In the page: scrolls the list to its end, loading every page; answers the longest task.
async function pageToEnd(timeoutMs) {
  const list = document.querySelector('[data-testid="service-order-list"]')
  const rows = list.querySelector('[data-testid="order-list-rows"]')
  const settled = () => !list.querySelector('[data-testid="order-list-more"]') && rows.getAttribute('aria-busy') !== 'true'
  const tasks = await window.__bench.scrollUntil(
    () => settled() && rows.scrollTop + rows.clientHeight >= rows.scrollHeight - 2,
    () => (rows.scrollTop = rows.scrollHeight),
    timeoutMs,
  )
  return { ...tasks, rows: Number(list.dataset.loadedRows) }
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const { settings, standin } = await benchStandin()
const home = await mkdtemp(join(tmpdir(), 'quillo-bench-orders-'))
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  const entry = (index) => ({
    buyer: index % 2 ? 'demo' : 'demo2',
    provider: 'provider',
    status: index < WAITING ? 'WAITING_ACCEPT' : index % 3 ? 'IN_SERVICE' : 'ACCEPTED',
    gameId: '1',
    serviceType: 'COACHING',
    zoneId: '11',
    packageName: `巅峰赛上分 ${index % 7} 局`,
    roleName: `角色${index}`,
    currentRank: '钻石一',
    totalCents: 5000 + index,
    providerIncomeCents: 4000 + index,
    proofs: index % 3 ? [{ kind: 'LOGIN', uploader: 'provider' }] : [],
  })
  // Each order is paid into escrow from its buyer's balance.
  for (const buyer of ['demo', 'demo2']) await standin.wallet.setBalance(buyer, 100_000_000)
  for (let at = 0; at < ORDERS; at += 500) await standin.orders.createMany(Array.from({ length: Math.min(500, ORDERS - at) }, (_, i) => entry(at + i)))
  const page = await signedInBenchShell(shell, { home, settings, username: 'provider' })
  await page.evaluate(watchAnswers, ['__orderAnswers', '/app/service-orders/page\\?'])
  await page.getByTestId('workspace-nav-provider-desk').click()
  // The desk opens on its overview; the orders are a page of their own.
  await page.locator('[data-testid="workspace-section-provider-desk"] [role="tab"][data-page="orders"]').click()
  await page.getByTestId('service-order-list').waitFor()
  await page.evaluate(showTab, ['todo', WAITING])

  const firstPage = []
  const longest = []
  let longTasks = 0
  for (let run = 0; run < runs; run += 1) {
    await page.evaluate(showTab, ['todo', WAITING])
    firstPage.push(await page.evaluate(switchAndPaint))
    const paged = await page.evaluate(pageToEnd, PAGE_TIMEOUT_MS)
    if (paged.rows < ORDERS - WAITING) {
      console.log(`run ${run + 1}: the list ended at ${paged.rows} rows`)
      ok = false
    }
    longest.push(paged.longestMs)
    longTasks += paged.longTasks
  }

  const firstMs = median(firstPage)
  const longestMs = median(longest)
  console.log(`orders list: ${ORDERS} orders, ${runs} runs`)
  console.log(
    `  answer to first page painted after a tab switch: median ${firstMs.toFixed(1)} ms (goal: within ${FIRST_PAGE_GOAL_MS} ms; runs: ${firstPage.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  longest task paging to the end: median ${longestMs.toFixed(1)} ms (goal: under ${LONG_TASK_GOAL_MS} ms; ${longTasks} long tasks in all; runs: ${longest.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `#summary\torders list first page after the answer (ms)\t${firstMs.toFixed(0)}\t${FIRST_PAGE_GOAL_MS}\t${(firstMs / FIRST_PAGE_GOAL_MS).toFixed(2)}`,
  )
  console.log(`#summary\torders list longest task paging (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (firstMs > FIRST_PAGE_GOAL_MS) missedGoal(`orders list: first page ${firstMs.toFixed(0)} ms after the answer, goal within ${FIRST_PAGE_GOAL_MS} ms`)
  if (longestMs >= LONG_TASK_GOAL_MS) missedGoal(`orders list: longest task paging ${longestMs.toFixed(0)} ms, goal under ${LONG_TASK_GOAL_MS} ms`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
