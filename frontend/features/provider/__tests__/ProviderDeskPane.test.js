// The desk before its record: the shared loading state at once, the failure with "重试".
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import ProviderDeskPane from '../components/ProviderDeskPane.vue'

const held = vi.hoisted(() => ({ mine: null }))
vi.mock('../providerDeskRepository.js', async (original) => ({
  ...(await original()),
  providerDeskRepository: { mine: () => held.mine(), contracts: async () => [], entitlement: async () => null },
}))
vi.mock('../../orders/index.js', async (original) => ({
  ...(await original()),
  serviceOrderRepository: { statusCounts: async () => ({}) },
}))
vi.mock('../../../session/roles/roleStores.js', async (original) => ({
  ...(await original()),
  providerIdentityStore: { isProvider: true, refresh: async () => {} },
}))

afterEach(unmountAll)

describe('the provider desk', () => {
  it('shows the loading state while its record is on its way, and the failure with a retry after', async () => {
    let fail
    held.mine = () => new Promise((_, reject) => (fail = reject))
    const { root } = mount(ProviderDeskPane, { active: true })
    await nextTick()
    expect(root.querySelector('[data-testid="pane-loading"]')?.textContent).toContain('正在加载运营资料')
    fail(new Error('down'))
    await vi.waitFor(() => expect(root.querySelector('[data-testid="provider-desk-failed"]')).not.toBeNull())
    // The page under the tabs scrolls from the keyboard, named by its tab, whatever it holds.
    const panel = root.querySelector('[data-testid="provider-desk-page"]')
    expect([panel.getAttribute('role'), panel.tabIndex]).toEqual(['tabpanel', 0])
    expect(root.querySelector(`#${panel.getAttribute('aria-labelledby')}`)?.getAttribute('role')).toBe('tab')
    expect(root.querySelector('[data-testid="pane-loading"]')).toBeNull()
    expect(root.querySelector('[data-testid="provider-desk-failed"]').textContent).toContain('重试')
  })
})
