#!/usr/bin/env node
// Opening a workspace section for the first time, in `quillo --headless` with its window in
// Chromium against a stand-in of its own on a free loopback port (the demo account signed
// in through the sign-in view): from the press on a side navigation entry never pressed
// before to the frame that paints the section's own content (its code loaded on that
// press; the shared loading state does not count). Each run starts a fresh shell and opens
// every section of SECTIONS once.
// The baseline of the same run: opening the same sections again, their code loaded.
// Median of each over all openings.
// Options: --runs N (default 3).
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, openSection, signedInBenchShell } from './shellBench.mjs'

const SECTIONS = ['community', 'contacts', 'emoji', 'mini-programs', 'favorites']
const PAINT_GOAL_MS = 150

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-sections-'))

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 3)
const { settings, standin } = await benchStandin()
const first = new Map(SECTIONS.map((section) => [section, []]))
const again = []
try {
  for (let run = 0; run < runs; run += 1) {
    const shell = new Harness()
    try {
      await standin.reset()
      const page = await signedInBenchShell(shell, {
        home: join(home, `shell-${run}`),
        settings,
      })
      // Let the start-up settle (the conversation list, its idle preload) before pressing.
      await page.waitForTimeout(1000)
      for (const section of SECTIONS) first.get(section).push(await page.evaluate(openSection, [section, 30_000]))
      for (const section of SECTIONS) {
        await page.evaluate(openSection, ['masters', 30_000])
        again.push(await page.evaluate(openSection, [section, 30_000]))
      }
    } finally {
      await shell.stop()
    }
  }

  const all = [...first.values()].flat()
  const firstMs = median(all)
  const againMs = median(again)
  console.log(`section first open: ${SECTIONS.length} sections, ${runs} runs`)
  for (const [section, times] of first) {
    console.log(`  ${section}: median ${median(times).toFixed(1)} ms (runs: ${times.map((v) => v.toFixed(0)).join(', ')})`)
  }
  console.log(
    `  press to first paint, first open: median ${firstMs.toFixed(1)} ms, slowest ${Math.max(...all).toFixed(0)} ms (goal: within ${PAINT_GOAL_MS} ms)`,
  )
  console.log(`  press to first paint, opened again (baseline): median ${againMs.toFixed(1)} ms (first/again ${(firstMs / againMs).toFixed(2)})`)
  console.log(`#summary\tsection first open to first paint (ms)\t${firstMs.toFixed(0)}\t${againMs.toFixed(0)}\t${(firstMs / againMs).toFixed(2)}`)
  if (!(firstMs <= PAINT_GOAL_MS)) missedGoal(`section first open: ${firstMs.toFixed(0)} ms from the press to its first paint, goal within ${PAINT_GOAL_MS} ms`)
} finally {
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
