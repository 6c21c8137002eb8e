// Run before every test file (vite.config.js): Vitest's own waits keep deadlines that scale
// with the machine, as its per-test and hook limits do. Those limits are set again here for
// each file from the load at its start, so a machine that got busier since the run began
// gives the later files more time. `vi.waitFor` and `expect.poll` give
// up after 1 s unless told; that 1 s, or the time a test names, is what an idle four-core
// machine needs, and a busy one gets its factor of it (tests/waiting.mjs).
import { expect, vi } from 'vitest'
import { scaled } from '../../tests/waiting.mjs'
import { HOOK_TIMEOUT_MS, TEST_TIMEOUT_MS } from './limits.js'

const scaledOptions = (options, defaults) => {
  const given = typeof options === 'number' ? { timeout: options } : (options ?? {})
  return { ...defaults, ...given, timeout: scaled(given.timeout ?? defaults.timeout) }
}

vi.setConfig({ testTimeout: scaled(TEST_TIMEOUT_MS), hookTimeout: scaled(HOOK_TIMEOUT_MS) })

const waitFor = vi.waitFor
vi.waitFor = (callback, options) => waitFor(callback, scaledOptions(options, { timeout: 1000 }))

const poll = expect.poll
expect.poll = (read, options) => poll(read, scaledOptions(options, { timeout: 1000 }))
