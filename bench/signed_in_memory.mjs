#!/usr/bin/env node
// Memory of a signed-in shell once the user has been through every section, in
// `quillo --headless` with its window in a Chromium of its own against a stand-in of its
// own on a free loopback port (the demo account signed in through the sign-in view, its
// chat client ready): each section the side navigation offers opened in turn until its
// content has painted, then the first one again. The figure: the PSS of the shell and of
// every process of its browser (bench/shellBench.mjs processMemory) once settled after a
// garbage collection in every page. Each run starts a fresh shell and browser.
// The baseline of the same run: the same figure right after the sign-in, before the walk.
// Median of each over the runs.
// Options: --runs N (default 3).
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { benchStandin, intOption, median, missedGoal, openSection, settledMemory, signedInBenchShell } from './shellBench.mjs'

const MEMORY_GOAL_MIB = 400

const home = await mkdtemp(join(tmpdir(), 'quillo-bench-memory-'))

// In the page: the sections of the side navigation's entries, in their order ("更多"
// opens a menu, no section).
function navSections() {
  return [...document.querySelectorAll('[data-testid="workspace-side-nav"] button[data-testid^="workspace-nav-"]:not([aria-haspopup])')].map((entry) =>
    entry.dataset.testid.slice('workspace-nav-'.length),
  )
}

const mib = (value) => `${value.toFixed(1)} MiB`
const partsText = (parts) =>
  Object.entries(parts)
    .map(([name, value]) => `${name} ${mib(value)}`)
    .join(', ')

const argv = process.argv.slice(2)
const runs = intOption(argv, '--runs', 3)
const { settings, standin } = await benchStandin()
const before = []
const after = []
const runLines = []
let walked = []
try {
  for (let run = 0; run < runs; run += 1) {
    const shell = new Harness()
    try {
      await standin.reset()
      const page = await signedInBenchShell(shell, { home: join(home, `shell-${run}`), settings, chat: true, ownBrowser: true })
      const signedIn = await settledMemory(page.context())
      walked = await page.evaluate(navSections)
      if (!walked.length) throw new Error('the side navigation offers no section')
      for (const section of [...walked, walked[0]]) await page.evaluate(openSection, [section, 30_000])
      const visited = await settledMemory(page.context())
      before.push(signedIn.total)
      after.push(visited.total)
      runLines.push(
        `  run ${run + 1}: signed in ${mib(signedIn.total)} (${partsText(signedIn.parts)}; ${signedIn.samples} samples), ` +
          `after the walk ${mib(visited.total)} (${partsText(visited.parts)}; ${visited.samples} samples)`,
      )
    } finally {
      await shell.stop()
    }
  }

  const afterMiB = median(after)
  const beforeMiB = median(before)
  console.log(`signed-in memory: ${walked.length} sections (${walked.join(', ')}), ${runs} runs`)
  for (const line of runLines) console.log(line)
  console.log(`  shell and browser PSS after every section: median ${mib(afterMiB)} (goal: at most ${MEMORY_GOAL_MIB} MiB)`)
  console.log(`  right after the sign-in (baseline): median ${mib(beforeMiB)} (after/before ${(afterMiB / beforeMiB).toFixed(2)})`)
  console.log(`#summary\tsigned-in memory after every section (MiB)\t${afterMiB.toFixed(0)}\t${beforeMiB.toFixed(0)}\t${(afterMiB / beforeMiB).toFixed(2)}`)
  if (!(afterMiB <= MEMORY_GOAL_MIB)) missedGoal(`signed-in memory: ${afterMiB.toFixed(0)} MiB after every section, goal at most ${MEMORY_GOAL_MIB} MiB`)
} finally {
  await standin.close()
  await rm(home, { recursive: true, force: true })
}
