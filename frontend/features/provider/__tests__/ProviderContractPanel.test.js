// @vitest-environment happy-dom
// The contract page's list of contracts while the desk reloads its record and archive.
import { afterEach, describe, expect, it } from 'vitest'
import { computed, markRaw, nextTick, reactive } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import ProviderContractPanel from '../components/ProviderContractPanel.vue'

afterEach(unmountAll)

function deskWith(fields) {
  const state = reactive({
    record: { profile: { status: 'ACTIVE' }, authorizations: [], packages: [] },
    contracts: [],
    entitlement: null,
    loaded: true,
    loading: false,
    error: '',
    ...fields,
  })
  return { state, desk: computed(() => ({ profile: state.record.profile, shop: null, contracts: state.contracts })), load: () => {} }
}

describe('the contract page', () => {
  it('says the archive is loading while the desk reloads, then what it holds', async () => {
    const desk = deskWith({ loading: true })
    const { root } = mount(ProviderContractPanel, { desk: markRaw(desk) })
    const text = () => root.textContent
    expect(text()).toContain('正在加载合同档案')
    expect(text()).not.toContain('暂无合同记录')
    desk.state.loading = false
    await nextTick()
    expect(text()).toContain('暂无合同记录')
  })
})
