#!/usr/bin/env node
// The provider market with 2,000 providers, in `quillo --headless` with its window in
// Chromium against a stand-in of its own on a free loopback port (the providers seeded
// through the admin API, the demo account signed in through the sign-in view):
//   cached first paint: from mounting a market pane while the first page is cached to
//                       the frame that paints its first cards
//   paging:             the longest main-thread task (PerformanceObserver "longtask")
//                       while the market is scrolled until 25 pages are loaded
// The baseline of the same run: the same mount with the cache expired (the first page
// from the stand-in). Median of each over the runs.
// Options: --runs N (default 5), --trace FILE (a Chrome trace of the last run's paging, for
// the Performance panel).
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, signedInBenchShell, startTrace, traceOption } from './shellBench.mjs'

const PROVIDERS = 2000
const PAGES = 25
const PAGE_SIZE = 20
const PAINT_GOAL_MS = 100
const LONG_TASK_GOAL_MS = 50
const PAGING_TIMEOUT_MS = 120_000

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-masters-'))

// In the page: scrolls the market until `pages` pages are shown; answers the longest task.
async function pageDown([pages, pageSize, timeoutMs]) {
  const scroller = document.querySelector('[data-testid="workspace-section-masters"]')
  const cards = () => scroller.querySelectorAll('[data-testid="provider-card"]').length
  const tasks = await window.__bench.scrollUntil(
    () => cards() >= pages * pageSize,
    () => {
      scroller.scrollTop = scroller.scrollHeight
      scroller.dispatchEvent(new Event('scroll'))
    },
    timeoutMs,
  )
  return { ...tasks, cards: cards() }
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const traceFile = traceOption(argv)
const { settings, standin } = await benchStandin()
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  await standin.market.addProviders([], PROVIDERS)
  const page = await signedInBenchShell(shell, { home: join(home, 'shell'), settings })
  await page.getByTestId('provider-card').first().waitFor()
  await page.waitForFunction(() => window.__quilloMarket?.cachedFirstPage())

  const cached = []
  const uncached = []
  for (let run = 0; run < runs; run += 1) {
    cached.push(await page.evaluate(() => window.__quilloMarket.mountFreshPane()))
    uncached.push(
      await page.evaluate(async () => {
        // Without a cache the pane loads the first page from the stand-in.
        window.__quilloMarket.dropFirstPage()
        return window.__quilloMarket.mountFreshPane()
      }),
    )
    // The uncached mount stored a fresh first page again.
    await page.waitForFunction(() => window.__quilloMarket.cachedFirstPage()?.savedAt > 0)
  }

  const longest = []
  let longTasks = 0
  for (let run = 0; run < runs; run += 1) {
    // Each run starts from the first page: the refresh button reloads it.
    await page.evaluate(() => document.querySelector('[data-testid="workspace-section-masters"]').scrollTo(0, 0))
    await page.getByTestId('masters-refresh').click()
    await page.waitForFunction(
      (size) => document.querySelectorAll('[data-testid="workspace-section-masters"] [data-testid="provider-card"]').length === size,
      PAGE_SIZE,
    )
    const stopTrace = traceFile && run === runs - 1 ? await startTrace(page, traceFile) : null
    const paged = await page.evaluate(pageDown, [PAGES, PAGE_SIZE, PAGING_TIMEOUT_MS])
    if (stopTrace) console.log(`run ${run + 1}: trace of the paging in ${traceFile} (${await stopTrace()} events)`)
    if (paged.cards < PAGES * PAGE_SIZE) {
      console.log(`run ${run + 1}: paging stopped at ${paged.cards} cards`)
      ok = false
    }
    longest.push(paged.longestMs)
    longTasks += paged.longTasks
  }

  const paintMs = median(cached)
  const baseMs = median(uncached)
  const longestMs = median(longest)
  console.log(`masters: ${PROVIDERS} providers, ${runs} runs`)
  console.log(
    `  mount to first cards, cached first page: median ${paintMs.toFixed(1)} ms (goal: within ${PAINT_GOAL_MS} ms; runs: ${cached.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  mount to first cards, no cache (baseline): median ${baseMs.toFixed(1)} ms (cached/baseline ${(paintMs / baseMs).toFixed(2)}; runs: ${uncached.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  longest task loading ${PAGES} pages: median ${longestMs.toFixed(1)} ms (goal: none over ${LONG_TASK_GOAL_MS} ms; ${longTasks} long tasks in all; runs: ${longest.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(`#summary\tmasters cached first paint (ms)\t${paintMs.toFixed(0)}\t${PAINT_GOAL_MS}\t${(paintMs / PAINT_GOAL_MS).toFixed(2)}`)
  console.log(`#summary\tmasters longest task paging (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (!(paintMs <= PAINT_GOAL_MS)) missedGoal(`masters: cached first cards painted ${paintMs.toFixed(0)} ms after mount, goal within ${PAINT_GOAL_MS} ms`)
  if (!(longestMs <= LONG_TASK_GOAL_MS))
    missedGoal(`masters: longest task loading ${PAGES} pages ${longestMs.toFixed(0)} ms, goal none over ${LONG_TASK_GOAL_MS} ms`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
