// @vitest-environment happy-dom
// The contract page over the desk: the contract archive loads beside the record with a state of
// its own, its failure offers a retry, and a quiet reload keeps the archive that shows.
import { afterEach, describe, expect, it } from 'vitest'
import { markRaw, nextTick } from 'vue'
import { ApiError } from '../../../api/envelope.js'
import { mount, unmountAll } from '../../../test/mount.js'
import ProviderContractPanel from '../components/ProviderContractPanel.vue'
import { useProviderDesk } from '../composables/useProviderDesk.js'

afterEach(unmountAll)

const archived = { contractNo: 'QC-ARCHIVE-1', status: 'ACTIVE', startTime: '2026-01-01 00:00:00', endTime: '2027-12-31 00:00:00', scopes: [] }

function deferred() {
  let settle
  const promise = new Promise((resolve, reject) => (settle = { resolve, reject }))
  return { promise, ...settle }
}

// Every archive request waits for the test to answer it.
function archiveDesk() {
  const requests = []
  const repository = {
    mine: async () => ({ profile: { status: 'ACTIVE', providerNo: 'P1' }, authorizations: [], packages: [], contracts: [] }),
    entitlement: async () => null,
    contracts: () => {
      const request = deferred()
      requests.push(request)
      return request.promise
    },
  }
  return { desk: useProviderDesk({ repository }), requests }
}

const settled = async () => {
  for (let i = 0; i < 5; i += 1) await nextTick()
}

describe('the contract page', () => {
  it('shows the record while the archive loads, then the archive; a failure offers a retry', async () => {
    const { desk, requests } = archiveDesk()
    const { root } = mount(ProviderContractPanel, { desk: markRaw(desk) })
    const text = () => root.textContent
    void desk.load()
    await settled()
    expect(text()).toContain('编号 P1')
    expect(text()).toContain('正在加载合同档案')
    expect(text()).not.toContain('暂无合同记录')

    requests[0].reject(new ApiError('', 500))
    await settled()
    expect(root.querySelector('[data-testid="provider-contracts-error"]').textContent).toContain('获取合同档案失败')
    expect(text()).not.toContain('正在加载合同档案')

    root.querySelector('[data-testid="provider-contracts-error"] button').click()
    await settled()
    expect(text()).toContain('正在加载合同档案')
    requests[1].resolve([archived])
    await settled()
    expect(text()).toContain('QC-ARCHIVE-1')
    expect(root.querySelector('[data-testid="provider-contracts-error"]')).toBeNull()
  })

  it('a quiet reload keeps the archive that shows, even when it fails', async () => {
    const { desk, requests } = archiveDesk()
    const { root } = mount(ProviderContractPanel, { desk: markRaw(desk) })
    void desk.load()
    await settled()
    requests[0].resolve([archived])
    await settled()
    void desk.load({ quiet: true })
    await settled()
    expect(root.textContent).not.toContain('正在加载合同档案')
    requests[1].reject(new ApiError('', 500))
    await settled()
    expect(root.textContent).toContain('QC-ARCHIVE-1')
    expect(root.textContent).not.toContain('获取合同档案失败')
  })
})
