import { afterEach, describe, expect, it, vi } from 'vitest'
import { h } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import MePane from '../components/MePane.vue'
import { MeEntry } from '../meEntries.js'
import { meController } from '../meSection.js'

afterEach(unmountAll)

// The pages reduced to what the pane wires: the onboarding page's close, the orders page's mark.
vi.mock('../../provider/index.js', async (original) => ({
  ...(await original()),
  ProviderOnboardingView: async () => ({
    emits: ['closed'],
    render() {
      return h('button', { 'data-testid': 'onboarding-close', onClick: () => this.$emit('closed') })
    },
  }),
}))
vi.mock('../../orders/index.js', async (original) => ({
  ...(await original()),
  loadServiceOrderList: async () => ({ render: () => h('div', { 'data-testid': 'orders-page' }) }),
}))

describe('the me pane', () => {
  it('goes back to the orders once the onboarding page closes', async () => {
    meController.state.entry = MeEntry.onboarding
    const { root } = mount(MePane, { active: true })
    const close = await vi.waitFor(() => root.querySelector('[data-testid="onboarding-close"]') ?? Promise.reject(new Error('no onboarding page')))
    close.click()
    await vi.waitFor(() => expect(root.querySelector('[data-testid="orders-page"]')).not.toBeNull())
    expect(meController.state.entry).toBe(MeEntry.orders)
  })
})
