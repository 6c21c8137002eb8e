#!/usr/bin/env node
// The community feed with 1,000 moments with pictures, in `quillo --headless` with its
// window in Chromium against the stand-in on loopback (the demo account; the moments
// seeded through the admin API as other accounts would post them):
//   cached open:  the page started anew with the feed's first page in its cache, from the
//                 press on "社区" to the frame that paints its cards, every community and
//                 game answer held back by the stand-in meanwhile (none may arrive first)
//   paging:       the longest main-thread task (PerformanceObserver "longtask") while the
//                 feed is scrolled to its end, loading all 50 pages on the way
// The baseline of the same run: the cached open of a feed of 20 moments. The runs
// alternate: the stand-in's community is seeded anew (20, then 1,000), the section opened
// once so its first page is cached, the page started again and the section opened with
// the answers held. Medians over the runs.
// Options: --runs N (default 5), --trace FILE (a Chrome trace of the last run's paging, for
// the Performance panel), --trace-open FILE (the same of the last run's cached open of the
// 1,000); other options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, restartSignedIn, signedInBenchShell, startTrace, traceOption } from './shellBench.mjs'

const MOMENTS = 1000
const SMALL = 20
const PAGE_SIZE = 20
const OPEN_GOAL_MS = 100
const LONG_TASK_GOAL_MS = 50
const HOLD_MS = 3000
const PAGE_TIMEOUT_MS = 240_000
// What the section asks when it opens: held back while the cached open is measured.
const HELD_ROUTES = ['community.feed', 'community.newCount', 'community.noticeCounts', 'community.unreadSummary', 'community.myPrivilege', 'groups.games']
const AUTHORS = ['demo2', 'provider']
const GAMES = ['1', '2', '3']

// The moments of one run, newest first; each names the run so its cards are told apart
// from the last run's (the stand-in's ids start over on each reset).
const moments = (count, run) =>
  Array.from({ length: count }, (_, n) => ({
    username: AUTHORS[n % AUTHORS.length],
    gameId: GAMES[n % GAMES.length],
    content: `第 ${run} 轮 · 动态 ${n + 1}：今晚开黑，来人一起上分`,
    pictures: 1 + (n % 3),
    minutesAgo: n,
  }))

// In the page: notes when each community or game request was answered (the request
// layer's XMLHttpRequest or fetch), in window.__feedAnswers as { url, at }.
function watchFeedAnswers() {
  if (window.__feedAnswers) return
  window.__feedAnswers = []
  const watched = (url) => /\/app\/(community|games)/.test(String(url))
  const note = (url) => window.__feedAnswers.push({ url: String(url), at: performance.now() })
  const open = XMLHttpRequest.prototype.open
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    if (watched(url)) this.addEventListener('loadend', () => note(url))
    return open.call(this, method, url, ...rest)
  }
  const fetchOriginal = window.fetch
  window.fetch = async (input, init) => {
    const url = input instanceof Request ? input.url : input
    try {
      return await fetchOriginal(input, init)
    } finally {
      if (watched(url)) note(url)
    }
  }
}

// In the page: presses "社区" and answers the time to the frame that paints the cards
// showing `marker`, the number of cards and the answers that came before that frame.
async function openAndPaint({ marker, expected }) {
  window.__feedAnswers.length = 0
  const cards = () => document.querySelectorAll('[data-testid="community-feed"] [data-testid="community-post-card"]')
  const started = performance.now()
  document.querySelector('[data-testid="workspace-nav-community"]').click()
  const painted = await window.__bench.paintedAfter(
    () => cards().length >= expected && cards()[0].textContent.includes(marker),
    () => `no cards of ${marker} shown (${cards().length} cards)`,
  )
  return { ms: painted - started, cards: cards().length, early: window.__feedAnswers.filter((answer) => answer.at <= painted).map((answer) => answer.url) }
}

// In the page: waits until the start's work is done, three idle periods in a row.
async function settled() {
  const idle = () => new Promise((resolve) => requestIdleCallback((deadline) => resolve(!deadline.didTimeout), { timeout: 1000 }))
  const until = performance.now() + 30_000
  let quiet = 0
  while (quiet < 3 && performance.now() < until) quiet = (await idle()) ? quiet + 1 : 0
}

// In the page: waits until the answers of `paths` have all arrived.
async function answersIn(paths) {
  const { frame } = window.__bench
  const deadline = performance.now() + 30_000
  while (!paths.every((path) => window.__feedAnswers.some((answer) => answer.url.includes(path)))) {
    if (performance.now() > deadline)
      throw new Error(`answers missing: ${paths.filter((path) => !window.__feedAnswers.some((answer) => answer.url.includes(path)))}`)
    await frame()
  }
}

// In the page: scrolls the feed to its end, loading every page; answers the longest task.
async function pageToEnd(timeoutMs) {
  const list = document.querySelector('[data-testid="community-feed"]')
  const foot = () => list.querySelector('p.community-foot')?.textContent ?? ''
  const tasks = await window.__bench.scrollUntil(
    () => foot() === '没有更多了',
    () => (list.scrollTop = list.scrollHeight),
    timeoutMs,
  )
  // Groups far off screen hold no cards: each says how many it stands for.
  const cards = [...list.querySelectorAll('.community-page')].reduce((sum, group) => sum + Number(group.dataset.cards), 0)
  return { ...tasks, cards }
}

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const traceFile = traceOption(argv)
const traceOpenFile = traceOption(argv, '--trace-open')
const { settings, standin } = await benchStandin()
const holdAnswers = (on) => Promise.all(HELD_ROUTES.map((route) => standin.setFault(route, on ? { delayMs: HOLD_MS } : null)))

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-feed-'))
const shell = new Harness()
let ok = true
try {
  await standin.reset()
  const page = await signedInBenchShell(shell, { home, settings })

  // The page started anew, signed in again when the start lands on the sign-in view.
  async function restart() {
    await restartSignedIn(page, settings)
    await page.evaluate(watchFeedAnswers)
    await page.evaluate(settled)
  }

  let round = 0
  // One run of a feed of `count`: seeded, cached by a first visit, opened from the cache.
  async function cachedOpen(count, traceTo = '') {
    round += 1
    const marker = `第 ${round} 轮`
    await standin.community.reset()
    // The admin call takes at most 2,000 moments; 500 at a time keeps each body small.
    const all = moments(count, round)
    for (let at = 0; at < all.length; at += 500) await standin.community.seed(all.slice(at, at + 500))
    await restart()
    // The first visit: the feed's first page comes from the server and is cached.
    await page.evaluate(() => (window.__feedAnswers.length = 0))
    await page.getByTestId('workspace-nav-community').click()
    await page.getByTestId('community-post-card').first().filter({ hasText: marker }).waitFor({ timeout: 30_000 })
    await page.evaluate(answersIn, ['/app/community/page'])
    await restart()
    await holdAnswers(true)
    let shown
    const stopTrace = traceTo ? await startTrace(page, traceTo) : null
    try {
      shown = await page.evaluate(openAndPaint, { marker, expected: Math.min(count, PAGE_SIZE) })
    } finally {
      await holdAnswers(false)
    }
    if (stopTrace) console.log(`round ${round}: trace of the cached open in ${traceTo} (${await stopTrace()} events)`)
    if (shown.early.length) {
      console.log(`round ${round}: answers before the cards: ${shown.early.join(', ')}`)
      ok = false
    }
    // The held answers land before anything else is measured.
    await page.evaluate(answersIn, ['/app/community/notice/unreadCounts', '/app/community/unreadSummary', '/app/community/myPrivilege'])
    return shown.ms
  }

  const baseline = []
  const opened = []
  const longest = []
  let longTasks = 0
  for (let run = 0; run < runs; run += 1) {
    baseline.push(await cachedOpen(SMALL))
    const last = run === runs - 1
    opened.push(await cachedOpen(MOMENTS, last ? traceOpenFile : ''))
    const stopTrace = traceFile && last ? await startTrace(page, traceFile) : null
    const paged = await page.evaluate(pageToEnd, PAGE_TIMEOUT_MS)
    if (stopTrace) console.log(`run ${run + 1}: trace of the paging in ${traceFile} (${await stopTrace()} events)`)
    if (paged.cards !== MOMENTS) {
      console.log(`run ${run + 1}: the feed ended at ${paged.cards} cards`)
      ok = false
    }
    longest.push(paged.longestMs)
    longTasks += paged.longTasks
  }

  const baseMs = median(baseline)
  const openMs = median(opened)
  const longestMs = median(longest)
  console.log(`community feed: ${MOMENTS} moments with pictures, ${runs} runs`)
  console.log(
    `  cached open, press to cards:    median ${openMs.toFixed(1)} ms (goal: within ${OPEN_GOAL_MS} ms; runs: ${opened.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  same, ${SMALL} moments (baseline):    median ${baseMs.toFixed(1)} ms (large/baseline ${(openMs / baseMs).toFixed(2)}; runs: ${baseline.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(
    `  longest task paging ${MOMENTS / PAGE_SIZE} pages:   median ${longestMs.toFixed(1)} ms (goal: under ${LONG_TASK_GOAL_MS} ms; ${longTasks} long tasks in all; runs: ${longest.map((v) => v.toFixed(0)).join(', ')})`,
  )
  console.log(`#summary\tcommunity feed cached open (ms)\t${openMs.toFixed(0)}\t${baseMs.toFixed(0)}\t${(openMs / baseMs).toFixed(2)}`)
  console.log(`#summary\tcommunity feed longest task paging (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (openMs > OPEN_GOAL_MS) missedGoal(`community feed: cached cards painted ${openMs.toFixed(0)} ms after opening, goal within ${OPEN_GOAL_MS} ms`)
  if (longestMs >= LONG_TASK_GOAL_MS) missedGoal(`community feed: longest task paging ${longestMs.toFixed(0)} ms, goal under ${LONG_TASK_GOAL_MS} ms`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
