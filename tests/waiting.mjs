// What every suite's waits share: the machine's time factor and one `eventually`.
//
// How much slower than an idle four-core machine this one runs, from the cores this
// process may use and the load on them (QUILLO_TIME_FACTOR overrides). The factor is read
// anew whenever a deadline is set, so a machine that gets busier during a run gives the
// later waits more time: every deadline a test keeps (e2e, smoke, Vitest's per-test and
// hook limits, set per test file) is scaled by it, and `eventually` stretches its own while
// it waits. A hung wait still ends.
import assert from 'node:assert/strict'
import { availableParallelism, loadavg } from 'node:os'
import { setTimeout as sleep } from 'node:timers/promises'

const MAX_FACTOR = 16

export function timeFactor() {
  const given = Number(process.env.QUILLO_TIME_FACTOR)
  if (Number.isFinite(given) && given > 0) return given
  const cores = availableParallelism()
  return Math.min(MAX_FACTOR, Math.max(1, 4 / cores) * Math.max(1, loadavg()[0] / cores))
}

// The factor when this process started (what a child process is handed).
export const TIME_FACTOR = timeFactor()

export const scaled = (ms) => Math.ceil(ms * timeFactor())

// Reads with `read` until `check` holds of what it answered; fails after the scaled
// `timeout` with what was read last (and `details()`, when given).
export async function eventually(read, check, what, { timeout = 10_000, interval = 50, details = () => '' } = {}) {
  const start = Date.now()
  let factor = timeFactor()
  for (;;) {
    const last = await read()
    if (check(last)) return last
    if (Date.now() > start + timeout * factor) {
      // The deadline follows the busiest the machine was while waiting.
      factor = Math.max(factor, timeFactor())
      if (Date.now() > start + timeout * factor) {
        const more = await details()
        assert.fail(`timed out waiting for ${what}; last: ${JSON.stringify(last)}${more ? `\n${more}` : ''}`)
      }
    }
    await sleep(interval)
  }
}
