#!/usr/bin/env node
// The emoji center with a pack of 400 stickers, in `quillo --headless` with its window in
// Chromium against a stand-in of its own on a free loopback port (the pack added through
// the admin API, the demo account signed in through the sign-in view). Per run, from the
// press on the pack's card:
//   first stickers: the frame that shows the first 18 stickers' pictures
//   all stickers:   the frame that shows all 400
//   longest task:   the longest main-thread task (PerformanceObserver "longtask") until then
// and a switch to another pack 150 ms into a second large pack never opened before: what
// the page asked for it afterwards (pictures it loaded, file cache commands it sent the
// shell) must be nothing. The first run meets an empty file cache, the later ones a
// filled one.
// Options: --runs N (default 5).
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, signedInBenchShell } from './shellBench.mjs'

const STICKERS = 400
const FIRST = 18
const FIRST_GOAL_MS = 100
const ALL_GOAL_MS = 1500
const LONG_TASK_GOAL_MS = 50
const SWITCH_AFTER_MS = 150
const QUIET_AFTER_SWITCH_MS = 2000

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-emoji-'))
const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 5)
const { settings, standin } = await benchStandin()

// In the page: presses the card of `packId` and watches every frame until all `total`
// stickers show their pictures; answers the times from the press and the longest task.
async function selectAndWatch([packId, total, first, timeoutMs]) {
  const tasks = window.__bench.longTasks()
  const shown = () => [...document.querySelectorAll('[data-testid="emoji-sticker"] img')].filter((img) => img.complete && img.naturalWidth > 0).length
  const start = performance.now()
  document.querySelector(`[data-testid="emoji-card"][data-pack-id="${packId}"] [data-testid="emoji-card-open"]`).click()
  let firstMs = NaN
  let allMs = NaN
  await new Promise((resolve) => {
    // The frame callback's own time: a frame's time stamp may precede the press.
    const frame = () => {
      const now = performance.now()
      const count = shown()
      if (Number.isNaN(firstMs) && count >= first) firstMs = now - start
      if (count >= total) {
        allMs = now - start
        return resolve()
      }
      if (performance.now() - start > timeoutMs) return resolve()
      requestAnimationFrame(frame)
    }
    requestAnimationFrame(frame)
  })
  await new Promise((resolve) => setTimeout(resolve, 100))
  return { firstMs, allMs, ...tasks.stop(), shown: shown() }
}

// In the page: presses `bigId`, then `otherId` after `afterMs`; answers what was asked for
// the first afterwards: pictures loaded and shell commands naming it.
async function switchAway([bigId, otherId, afterMs, quietMs]) {
  const ipc = window.__QUILLO_IPC__
  const post = ipc.post
  const commands = []
  ipc.post = function (text) {
    commands.push({ at: performance.now(), text: String(text) })
    return post.call(this, text)
  }
  const open = (id) => document.querySelector(`[data-testid="emoji-card"][data-pack-id="${id}"] [data-testid="emoji-card-open"]`).click()
  try {
    open(bigId)
    await new Promise((resolve) => setTimeout(resolve, afterMs))
    const switchedAt = performance.now()
    open(otherId)
    await new Promise((resolve) => setTimeout(resolve, quietMs))
    const named = new RegExp(`/g${bigId}x\\d+\\.png|"packId":"${bigId}"`)
    const pictures = performance.getEntriesByType('resource').filter((entry) => entry.startTime > switchedAt && named.test(entry.name)).length
    const asked = commands.filter((entry) => entry.at > switchedAt && named.test(entry.text)).length
    const before = commands.filter((entry) => entry.at <= switchedAt && named.test(entry.text)).length
    return { pictures, asked, before }
  } finally {
    ipc.post = post
  }
}

const shell = new Harness()
let ok = true
try {
  await standin.reset()
  const big = await standin.emoji.addPack({ title: '四百连', stickerCount: STICKERS })
  const unseen = await standin.emoji.addPack({ title: '又四百连', stickerCount: STICKERS })
  const page = await signedInBenchShell(shell, { home: join(home, 'shell'), settings })
  await page.getByTestId('workspace-nav-emoji').click()
  await page.locator(`[data-testid="emoji-card"][data-pack-id="${big.id}"]`).waitFor()

  const results = []
  for (let run = 0; run < runs; run += 1) {
    // Another pack first, so each run starts with the large one unselected.
    await page.locator('[data-testid="emoji-card"][data-pack-id="1001"] [data-testid="emoji-card-open"]').click()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="emoji-sticker"]').length === 4)
    const result = await page.evaluate(selectAndWatch, [big.id, STICKERS, FIRST, 20_000])
    // A picture swapped for its cached copy reloads for a moment: the count at the end may
    // dip, the time all showed is what counts.
    if (Number.isNaN(result.allMs)) {
      console.log(`run ${run + 1}: only ${result.shown} of ${STICKERS} stickers shown`)
      ok = false
    }
    results.push(result)
  }
  await page.locator('[data-testid="emoji-card"][data-pack-id="1001"] [data-testid="emoji-card-open"]').click()
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="emoji-sticker"]').length === 4)
  const switched = await page.evaluate(switchAway, [unseen.id, '1002', SWITCH_AFTER_MS, QUIET_AFTER_SWITCH_MS])
  if (switched.before === 0) {
    console.log('the switch test saw nothing asked for the second pack before the switch either: it proves nothing')
    ok = false
  }
  if (switched.pictures + switched.asked > 0) ok = false

  // The first run meets an empty file cache and an unread pack: reported on its own; the
  // goals are judged on the later runs (all of them when there is only one).
  const [cold, ...warmRuns] = results
  const warm = warmRuns.length ? warmRuns : results
  const firstMs = median(warm.map((r) => r.firstMs))
  const allMs = median(warm.map((r) => r.allMs))
  const longestMs = Math.max(...warm.map((r) => r.longestMs))
  const runsText = (key) => warm.map((r) => r[key].toFixed(0)).join(', ')
  console.log(`emoji center: a pack of ${STICKERS} stickers, ${runs} runs`)
  console.log(
    `  first run (empty file cache, pack not read yet): first ${FIRST} in ${cold.firstMs.toFixed(0)} ms, all in ${cold.allMs.toFixed(0)} ms, longest task ${cold.longestMs.toFixed(0)} ms`,
  )
  console.log('  later runs:')
  console.log(`  first ${FIRST} stickers shown: median ${firstMs.toFixed(1)} ms (goal: within ${FIRST_GOAL_MS} ms; runs: ${runsText('firstMs')})`)
  console.log(`  all ${STICKERS} stickers shown: median ${allMs.toFixed(1)} ms (goal: within ${ALL_GOAL_MS} ms; runs: ${runsText('allMs')})`)
  console.log(`  longest task: ${longestMs.toFixed(1)} ms over those runs (goal: under ${LONG_TASK_GOAL_MS} ms; runs: ${runsText('longestMs')})`)
  console.log(
    `  switch ${SWITCH_AFTER_MS} ms in: ${switched.before} cache commands for the large pack before, ${switched.asked} after, ${switched.pictures} of its pictures loaded after (goal: none after)`,
  )
  console.log(`#summary\temoji center first ${FIRST} stickers (ms)\t${firstMs.toFixed(0)}\t${FIRST_GOAL_MS}\t${(firstMs / FIRST_GOAL_MS).toFixed(2)}`)
  console.log(`#summary\temoji center all ${STICKERS} stickers (ms)\t${allMs.toFixed(0)}\t${ALL_GOAL_MS}\t${(allMs / ALL_GOAL_MS).toFixed(2)}`)
  console.log(`#summary\temoji center longest task (ms)\t${longestMs.toFixed(0)}\t${LONG_TASK_GOAL_MS}\t${(longestMs / LONG_TASK_GOAL_MS).toFixed(2)}`)
  if (!(firstMs <= FIRST_GOAL_MS)) missedGoal(`emoji center: first ${FIRST} stickers in ${firstMs.toFixed(0)} ms`)
  if (!(allMs <= ALL_GOAL_MS)) missedGoal(`emoji center: all ${STICKERS} stickers in ${allMs.toFixed(0)} ms`)
  if (!(longestMs < LONG_TASK_GOAL_MS)) missedGoal(`emoji center: a task of ${longestMs.toFixed(0)} ms`)
} finally {
  await shell.stop()
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
process.exit(ok ? 0 : 1)
