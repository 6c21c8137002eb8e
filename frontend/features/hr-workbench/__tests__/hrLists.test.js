// @vitest-environment happy-dom
// The two HR lists show the answer to the last filter or search, however the answers arrive.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import HrApplicationsView from '../components/HrApplicationsView.vue'
import HrRelationsView from '../components/HrRelationsView.vue'

afterEach(unmountAll)

// A repository whose list answers the test releases one by one.
function slowRepository(method, rowOf) {
  const pending = []
  const repository = {
    [method]: vi.fn((query) => new Promise((resolve, reject) => pending.push({ query, resolve, reject }))),
  }
  const answer = (index, ids) => pending[index].resolve({ rows: ids.map(rowOf), total: ids.length })
  return { repository, pending, answer }
}

const shownIds = (root, testid) => [...root.querySelectorAll(`[data-testid="${testid}"]`)].map((row) => row.dataset.id ?? row.textContent.trim())

describe('HR lists', () => {
  it('applications: a slow answer to the first status chip is dropped once the second chip answered', async () => {
    const server = slowRepository('applications', (id) => ({ id, applicantNickname: `申请人${id}`, status: 'ASSIGNED', intents: [] }))
    const { root } = mount(HrApplicationsView, { context: { repository: server.repository } })
    server.answer(0, ['a0'])
    await vi.waitFor(() => expect(shownIds(root, 'hr-application-row')).toEqual(['a0']))
    root.querySelector('[data-testid="hr-filter-ASSIGNED"]').click()
    root.querySelector('[data-testid="hr-filter-COMMUNICATING"]').click()
    expect(server.pending.map((entry) => entry.query.status)).toEqual(['', 'ASSIGNED', 'COMMUNICATING'])
    server.answer(2, ['c1', 'c2'])
    await vi.waitFor(() => expect(shownIds(root, 'hr-application-row')).toEqual(['c1', 'c2']))
    server.answer(1, ['s1'])
    await nextTick()
    await nextTick()
    expect(shownIds(root, 'hr-application-row')).toEqual(['c1', 'c2'])
    expect(root.querySelector('[aria-pressed="true"]').textContent.trim()).toBe('沟通中')
  })

  it('relations: a slow answer to an earlier search is dropped once the later one answered', async () => {
    const server = slowRepository('relations', (id) => ({ id, nickname: `大神${id}`, activeContractCount: 1 }))
    const { root } = mount(HrRelationsView, { context: { repository: server.repository } })
    server.answer(0, ['r0'])
    const names = () => [...root.querySelectorAll('[data-testid="hr-relation-row"] strong')].map((name) => name.textContent)
    await vi.waitFor(() => expect(names()).toEqual(['大神r0']))
    const input = root.querySelector('[data-testid="hr-relations-search"]')
    for (const id of ['11', '22']) {
      input.value = id
      input.dispatchEvent(new Event('input'))
      root.querySelector('form').dispatchEvent(new Event('submit'))
    }
    expect(server.pending.map((entry) => entry.query.publicUserId)).toEqual(['', '11', '22'])
    server.answer(2, ['22'])
    await vi.waitFor(() => expect(names()).toEqual(['大神22']))
    server.pending[1].reject(new Error('网络异常'))
    server.answer(1, ['11'])
    await nextTick()
    await nextTick()
    expect(names()).toEqual(['大神22'])
    expect(root.querySelector('[data-testid="hr-relations-failed"]')).toBeNull()
  })
})
