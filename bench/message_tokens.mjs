#!/usr/bin/env node
// The text bubble's tokeniser (frontend/features/chat/bubbles/textTokens.js, imported as it
// is, no browser) on three kinds of long message, each at four sizes doubling:
//   phones: "13800138000." repeated (25,000 to 200,000 characters)
//   emoji:  "[e:smile]好" repeated (1,250 to 10,000 emoji tokens)
//   links:  a line with an address, an e-mail and a phone repeated (25,000 to 200,000
//           characters)
// Medians over the runs. The baseline, measured in the same run over the same text: one
// pass of a plain regular expression (the phone pattern for phones, the emoji token pattern
// for emoji), the least any tokeniser of that text costs; for links, linkify's own scan,
// which the tokeniser runs and cannot be cheaper than. Each doubling's
// ratio is the larger size's median over the smaller's: about 2 for a linear tokeniser.
// Goal: the 200,000-character phone text under 50 ms.
// Expanded: the 200,000-character phone text from a peer, in `quillo --headless` with its
// window in Chromium against the stand-in on loopback, "展开" pressed: the longest main-thread
// task (PerformanceObserver "longtask") from the press until the whole text is drawn, and
// how long that took. Baseline, in the same page: the same measure while the folded text's
// "展开" and "收起" are pressed with nothing to draw in pieces (a 1,000-character text).
// Goal: no task over 50 ms. Skipped, with a note, without the shell built (build/quillo).
// Options: --runs N (default 15), --trace FILE (a Chrome trace of the last expansion, for the
// Performance panel); other options of bench/run are ignored.
import { createRequire } from 'node:module'
import { pathToFileURL } from 'node:url'
import { setFlagsFromString } from 'node:v8'
import { runInNewContext } from 'node:vm'
import { tokenizeMessageText } from '../frontend/features/chat/bubbles/textTokens.js'
import { intOption, missedGoal } from './shellBench.mjs'

const require = createRequire(new URL('../frontend/package.json', import.meta.url))
const { find: findLinks } = await import(pathToFileURL(require.resolve('linkifyjs')).href)

// Each timing starts on a collected heap, so one size does not pay for another's garbage.
setFlagsFromString('--expose-gc')
const collect = runInNewContext('gc')

const GOAL_MS = 50
const WARM_UP = 3

const repeatTo = (unit, length) => unit.repeat(Math.ceil(length / unit.length)).slice(0, length)
const KINDS = [
  {
    name: 'phones',
    unit: 'chars',
    sizes: [25_000, 50_000, 100_000, 200_000],
    text: (n) => repeatTo('13800138000.', n),
    baseline: (value) => value.match(/\+?\d[\d\s\-()]{6,}\d/g),
  },
  {
    name: 'emoji',
    unit: 'tokens',
    sizes: [1_250, 2_500, 5_000, 10_000],
    text: (n) => '[e:smile]好'.repeat(n),
    baseline: (value) => value.match(/\[e:([A-Za-z0-9]*)\]/g),
  },
  {
    name: 'links',
    unit: 'chars',
    sizes: [25_000, 50_000, 100_000, 200_000],
    text: (n) => repeatTo('看 www.quillo.com/p?q=1 和 ops@quillo.com，电话 138 0013 8000。\n', n),
    baseline: (value) => findLinks(value),
  },
]

function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = sorted.length >> 1
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}

function time(fn) {
  collect()
  const started = performance.now()
  const result = fn()
  return [performance.now() - started, result]
}

const summary = (what, measured, baseline, ratio) => console.log(`#summary\t${what}\t${measured}\t${baseline}\t${ratio.toFixed(2)}`)
const ms = (value) => value.toFixed(1)
const label = (kind, size) => (kind.unit === 'chars' ? `${size / 1000}k chars` : `${size / 1000}k tokens`)

const runs = intOption(process.argv.slice(2), '--runs', 15)
console.log(`message tokens: ${runs} runs per size (median ms; baseline: a regular expression pass, for links linkify's scan, over the same text)`)
for (const kind of KINDS) {
  const rows = []
  for (const size of kind.sizes) {
    const value = kind.text(size)
    const measured = []
    const baseline = []
    let segments = 0
    for (let run = 0; run < WARM_UP + runs; run++) {
      // Alternated, so both see the same machine load.
      const [tokensMs, result] = time(() => tokenizeMessageText(value))
      const [plainMs] = time(() => kind.baseline(value))
      if (run < WARM_UP) continue
      measured.push(tokensMs)
      baseline.push(plainMs)
      segments = result.length
    }
    rows.push({
      size,
      length: value.length,
      segments,
      median: median(measured),
      baseline: median(baseline),
    })
  }
  console.log(`\n${kind.name}`)
  console.log('size\tlength\tsegments\ttokens ms\tbaseline ms\tratio to baseline\tratio to half size')
  rows.forEach((row, i) => {
    const doubling = i > 0 ? (row.median / rows[i - 1].median).toFixed(2) : '-'
    console.log(
      `${label(kind, row.size)}\t${row.length}\t${row.segments}\t${ms(row.median)}\t${ms(row.baseline)}\t${(row.median / row.baseline).toFixed(1)}\t${doubling}`,
    )
  })
  const largest = rows.at(-1)
  const half = rows.at(-2)
  summary(`message tokens ${kind.name} ${label(kind, largest.size)} (ms)`, ms(largest.median), ms(largest.baseline), largest.median / largest.baseline)
  summary(
    `message tokens ${kind.name} ${label(kind, largest.size)} over ${label(kind, half.size)} (ms)`,
    ms(largest.median),
    ms(half.median),
    largest.median / half.median,
  )
  if (kind.name === 'phones' && largest.median >= GOAL_MS) {
    missedGoal(`message tokens phones: ${ms(largest.median)} ms at ${label(kind, largest.size)}, goal under ${GOAL_MS} ms`)
  }
}

// ---- the expanded text in the client ----

const EXPANDED_GOAL_MS = 50
const EXPANDED_CHARS = 200_000

// In the page: presses the fold of the last long text bubble and waits until its body holds
// `length` characters; answers the longest task and the time from the press.
async function expandAndWatch({ length, timeoutMs }) {
  const tasks = window.__bench.longTasks()
  const bubbles = [...document.querySelectorAll('[data-testid="bubble-text"]')].filter((el) => el.querySelector('[data-testid="bubble-text-fold"]'))
  const bubble = bubbles.at(-1)
  // The characters drawn, counted piece by piece as pieces come (a read of the whole body's
  // text each frame would itself be a long task).
  const pieces = bubble.querySelector('.qb-text-body').getElementsByClassName('qb-text-piece')
  let counted = 0
  let drawnChars = 0
  const fold = bubble.querySelector('[data-testid="bubble-text-fold"]')
  const body = () => {
    // Until "收起" shows, the first piece is still the folded beginning.
    if (!fold.textContent.includes('收起')) return 0
    for (; counted < pieces.length; counted++) drawnChars += pieces[counted].textContent.length
    return drawnChars
  }
  const { frame } = window.__bench
  const started = performance.now()
  fold.click()
  while (body() !== length && performance.now() - started < timeoutMs) await frame()
  const drawnMs = performance.now() - started
  // Tasks of the last frame report after it.
  await frame()
  await frame()
  return { drawn: body() === length, chars: body(), drawnMs, ...tasks.stop() }
}

async function expandedInClient() {
  const { existsSync } = await import('node:fs')
  const { mkdtemp, rm } = await import('node:fs/promises')
  const { tmpdir } = await import('node:os')
  const { join } = await import('node:path')
  const { settingsFromEnv } = await import('../standin/settings.mjs')
  const { Harness, SHELL_BINARY } = await import('../tests/e2e/harness.mjs')
  const { benchStandin, chatUserId, signedInBenchShell, startTrace, traceOption } = await import('./shellBench.mjs')
  const configured = settingsFromEnv()
  if (!existsSync(SHELL_BINARY) || !existsSync(configured.privateKeyPath) || !existsSync(configured.localRuntimeConfigPath)) {
    console.log('\nexpanded: skipped (no build/quillo or stand-in key: scripts/standin --prepare, then scripts/build)')
    return
  }
  const { settings, standin } = await benchStandin()
  const home = await mkdtemp(join(tmpdir(), 'quillo-bench-tokens-'))
  const shell = new Harness()
  try {
    await standin.reset()
    const [me, peer] = [await chatUserId(standin), await chatUserId(standin, 'demo2')]
    const send = (text) => standin.chat.inject(peer, { conversationType: 'C2C', to: me, type: 'TIMTextElem', payload: { text } })
    const long = KINDS[0].text(EXPANDED_CHARS)
    const short = KINDS[0].text(1_200)
    await send(short)
    await send(long)
    const page = await signedInBenchShell(shell, { home, settings, chat: true })
    await page.getByTestId('workspace-nav-chats').click()
    await page.getByTestId(`conversation-row-C2C${peer}`).click()
    await page.getByTestId('bubble-text-fold').last().waitFor()
    const rows = []
    const traceFile = traceOption(process.argv.slice(2))
    for (let run = 0; run < Math.min(runs, 5); run++) {
      const stopTrace = traceFile && run === Math.min(runs, 5) - 1 ? await startTrace(page, traceFile) : null
      const expanded = await page.evaluate(expandAndWatch, { length: long.length, timeoutMs: 120_000 })
      if (stopTrace) console.log(`expanded run ${run + 1}: trace in ${traceFile} (${await stopTrace()} events)`)
      // Folded again: the next run draws it anew.
      await page.getByTestId('bubble-text-fold').last().click()
      await page.waitForFunction(
        () =>
          document.querySelectorAll('[data-testid="bubble-text-fold"]').length &&
          [...document.querySelectorAll('[data-testid="bubble-text-fold"]')].at(-1).textContent.includes('展开'),
      )
      if (!expanded.drawn) throw new Error(`the expanded text was not drawn within 120 s (${expanded.chars} characters)`)
      rows.push(expanded)
    }
    // The baseline: the short folded text, expanded and folded with nothing to draw in pieces.
    const baseline = []
    for (let run = 0; run < Math.min(runs, 5); run++) {
      baseline.push(
        await page.evaluate(async () => {
          const tasks = window.__bench.longTasks()
          const fold = [...document.querySelectorAll('[data-testid="bubble-text-fold"]')].at(0)
          const { frame } = window.__bench
          fold.click()
          await frame()
          fold.click()
          await frame()
          await frame()
          return tasks.stop().longestMs
        }),
      )
    }
    const longest = median(rows.map((row) => row.longestMs))
    const drawnMs = median(rows.map((row) => row.drawnMs))
    const base = median(baseline)
    console.log(`\nexpanded: ${EXPANDED_CHARS / 1000}k chars of phones, "展开" in the client, ${rows.length} runs (median)`)
    console.log(
      `longest task ${ms(longest)} ms (${median(rows.map((row) => row.longTasks))} tasks over 50 ms), whole text drawn after ${drawnMs.toFixed(0)} ms; baseline (short text folded and unfolded) ${ms(base)} ms`,
    )
    summary(`message tokens expanded ${EXPANDED_CHARS / 1000}k chars longest task (ms)`, ms(longest), ms(base), base > 0 ? longest / base : 0)
    if (longest > EXPANDED_GOAL_MS) missedGoal(`message tokens expanded: longest task ${ms(longest)} ms, goal at most ${EXPANDED_GOAL_MS} ms`)
  } finally {
    await shell.stop()
    await standin.close()
    await rm(home, { recursive: true, force: true })
  }
}

await expandedInClient()
