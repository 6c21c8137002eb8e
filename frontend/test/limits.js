// Vitest's per-test and per-hook limits on an idle four-core machine; the config and each
// test file's setup scale them with the machine (tests/waiting.mjs).
export const TEST_TIMEOUT_MS = 5000
export const HOOK_TIMEOUT_MS = 10_000
