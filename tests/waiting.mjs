// What every suite's waits share: the machine's time factor and one `eventually`.
//
// How much slower than an idle four-core machine this one runs, from the cores this
// process may use and the load on them (QUILLO_TIME_FACTOR overrides). Every deadline a
// test keeps (e2e, smoke, Vitest's per-test limit) is scaled by it, so a busy or small
// machine gets its time and a hung wait still ends.
import assert from 'node:assert/strict';
import { availableParallelism, loadavg } from 'node:os';
import { setTimeout as sleep } from 'node:timers/promises';

export const TIME_FACTOR = (() => {
  const given = Number(process.env.QUILLO_TIME_FACTOR);
  if (Number.isFinite(given) && given > 0) return given;
  const cores = availableParallelism();
  return Math.min(12, Math.max(1, 4 / cores) * Math.max(1, loadavg()[0] / cores));
})();

export const scaled = (ms) => Math.ceil(ms * TIME_FACTOR);

// Reads with `read` until `check` holds of what it answered; fails after the scaled
// `timeout` with what was read last (and `details()`, when given).
export async function eventually(read, check, what, { timeout = 10_000, interval = 50, details = () => '' } = {}) {
  const deadline = Date.now() + scaled(timeout);
  for (;;) {
    const last = await read();
    if (check(last)) return last;
    if (Date.now() > deadline) {
      const more = await details();
      assert.fail(`timed out waiting for ${what}; last: ${JSON.stringify(last)}${more ? `\n${more}` : ''}`);
    }
    await sleep(interval);
  }
}
