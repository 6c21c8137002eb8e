// @vitest-environment happy-dom
// The onboarding view's close: outside the desk it tells its host it closed (the host goes back
// to the orders), even while it still loads; inside the desk the desk's own way back serves.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount, unmountAll } from '../../../test/mount.js'
import ProviderOnboardingView from '../components/ProviderOnboardingView.vue'

vi.mock('../onboardingRepository.js', async (original) => {
  const waiting = () => new Promise(() => {})
  return {
    ...(await original()),
    onboardingRepository: new Proxy({}, { get: () => waiting }),
  }
})

afterEach(unmountAll)

describe('the onboarding view', () => {
  it.each([
    [false, 1],
    [true, 0],
  ])('adding %s: a close control that emits closed, %i time(s)', (adding, times) => {
    const { root, events } = mount(ProviderOnboardingView, { adding })
    const close = root.querySelector('[data-testid="onboarding-close"]')
    expect(Boolean(close)).toBe(!adding)
    close?.click()
    expect(events.filter(([name]) => name === 'closed')).toHaveLength(times)
  })
})
