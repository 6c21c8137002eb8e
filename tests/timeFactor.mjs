// How much slower than an idle four-core machine this one runs, from the cores this
// process may use and the load on them (QUILLO_TIME_FACTOR overrides). Every deadline a
// test keeps (e2e, smoke, Vitest's per-test limit) is scaled by it, so a busy or small
// machine gets its time and a hung wait still ends.
import { availableParallelism, loadavg } from 'node:os';

export const TIME_FACTOR = (() => {
  const given = Number(process.env.QUILLO_TIME_FACTOR);
  if (Number.isFinite(given) && given > 0) return given;
  const cores = availableParallelism();
  return Math.min(12, Math.max(1, 4 / cores) * Math.max(1, loadavg()[0] / cores));
})();

export const scaled = (ms) => Math.ceil(ms * TIME_FACTOR);
