#!/usr/bin/env node
// The start-up gate's own cost: from the gate's start ("quillo:gate-start") to the frame
// that shows the first view ("quillo:view-painted"), less the splash's fixed minimum and
// fade, over cold starts of `quillo --headless` with its window in Chromium against the
// stand-in on loopback:
//   sign-in:   a new installation (first-run consent agreed, then the gate: line probe,
//              chat bootstrap configuration, no stored sign-in -> the sign-in view)
//   workspace: the same installation started again after a sign-in (user record, chat
//              sign-in -> the workspace)
// Median and p95 of each; the baseline is the fixed minimum the splash always takes.
// Options: --runs N (cold starts per path, default 15); other options of bench/run are ignored.
// Needs the shell built (build/quillo), `npm ci` in standin/ and tests/e2e/, and Chromium.
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Harness } from '../tests/e2e/harness.mjs'
import { signIn } from '../tests/e2e/marketplace.mjs'
import { benchStandin, intOption, missedGoal } from './shellBench.mjs'

const SPLASH_MIN_MS = 1200
const SPLASH_FADE_MS = 140
const FIXED_MS = SPLASH_MIN_MS + SPLASH_FADE_MS
const GOAL_MEDIAN_MS = 100

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]

// The gate's time beyond the fixed minimum in one start; `home` is the installation.
async function coldStart(home, { agreeToConsent }) {
  const shell = new Harness()
  try {
    await shell.start({ home, motion: true })
    await shell.ready
    const page = await shell.page('main')
    if (agreeToConsent) {
      await page.locator('[data-testid="privacy-consent-agree"]').click({ timeout: 20_000 })
    }
    await page.waitForFunction(() => performance.getEntriesByName('quillo:view-painted').length > 0, null, { timeout: 30_000 })
    return await page.evaluate((fixed) => {
      const [start] = performance.getEntriesByName('quillo:gate-start')
      const [painted] = performance.getEntriesByName('quillo:view-painted')
      return { view: painted.detail?.view, beyondMs: painted.startTime - start.startTime - fixed }
    }, FIXED_MS)
  } finally {
    await shell.stop()
  }
}

// Signs the installation in as the sign-in view would, so its next start goes to the workspace.
async function signInOnce(home, runtime, demoPassword) {
  const shell = new Harness()
  try {
    await shell.start({ home, motion: true })
    await shell.ready
    const page = await shell.page('main')
    await page.waitForFunction(() => performance.getEntriesByName('quillo:view-painted').length > 0, null, { timeout: 30_000 })
    await signIn(page, { username: 'demo', password: demoPassword, clientId: runtime.windowsClientId })
    // The store's writes are not awaited by the page: one read through the shell after them.
    await page.evaluate(() => window.__quilloSpine.storage.keys())
    await page.waitForTimeout(300)
  } finally {
    await shell.stop()
  }
}

function report(what, samples, view) {
  const sorted = samples.map((s) => s.beyondMs).sort((a, b) => a - b)
  const median = quantile(sorted, 0.5)
  const p95 = quantile(sorted, 0.95)
  const wrong = samples.filter((s) => s.view !== view).length
  console.log(`${what}: ${samples.length} cold starts to "${view}"${wrong ? ` (${wrong} ended elsewhere)` : ''}`)
  console.log(`  beyond the splash's fixed ${FIXED_MS} ms: median ${median.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms (goal: median under ${GOAL_MEDIAN_MS} ms)`)
  console.log(`#summary\tstart-up gate to ${what} (ms, total)\t${(FIXED_MS + median).toFixed(0)}\t${FIXED_MS}\t${((FIXED_MS + median) / FIXED_MS).toFixed(2)}`)
  if (median >= GOAL_MEDIAN_MS) missedGoal(`start-up gate to the ${what}: median ${median.toFixed(0)} ms beyond the splash, goal under ${GOAL_MEDIAN_MS} ms`)
  return wrong === 0
}

const runs = intOption(process.argv.slice(2), '--runs', 15)
const { settings, runtime, standin } = await benchStandin()

let ok = true
try {
  const toSignIn = []
  for (let i = 0; i < runs; i += 1) {
    const home = await mkdtemp(join(tmpdir(), 'quillo-bench-gate-'))
    try {
      toSignIn.push(await coldStart(home, { agreeToConsent: true }))
    } finally {
      await rm(home, { recursive: true, force: true })
    }
  }
  ok = report('sign-in view', toSignIn, 'login') && ok

  const home = await mkdtemp(join(tmpdir(), 'quillo-bench-gate-'))
  try {
    await coldStart(home, { agreeToConsent: true })
    await signInOnce(home, runtime, settings.demoPassword)
    const toWorkspace = []
    for (let i = 0; i < runs; i += 1) toWorkspace.push(await coldStart(home, { agreeToConsent: false }))
    ok = report('workspace', toWorkspace, 'home') && ok
  } finally {
    await rm(home, { recursive: true, force: true })
  }
} finally {
  await standin.close()
}
process.exit(ok ? 0 : 1)
