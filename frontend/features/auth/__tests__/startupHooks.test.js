// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'

const seen = vi.hoisted(() => ({ agree: null, gate: null }))

vi.mock('../startup.js', () => ({ runStartupGate: (...args) => seen.gate(...args) }))
vi.mock('../privacyConsent.js', () => ({
  ensurePrivacyConsent: () => new Promise((resolve) => (seen.agree = resolve)),
}))

const { startupHooks } = await import('../startupHooks.js')

describe('auth start-up hooks', () => {
  // The root calls the gate right after the consent step; the gate's first request must
  // go out in that same task, not one import() later.
  it('starts the gate in the caller’s task once the consent step is through', async () => {
    seen.gate = vi.fn(async () => 'login')
    const consent = startupHooks.ensurePrivacyConsent()
    await vi.waitFor(() => expect(seen.agree).toBeTypeOf('function'))
    seen.agree()
    await consent
    const setHint = () => {}
    const onLoginCertain = () => {}
    const result = startupHooks.runStartupGate(setHint, undefined, onLoginCertain)
    expect(seen.gate).toHaveBeenCalledWith(setHint, undefined, onLoginCertain)
    expect(await result).toBe('login')
  })
})
