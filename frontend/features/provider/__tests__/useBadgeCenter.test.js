// @vitest-environment node
// The centre's state without mounting: one load at a time, a requested badge opened once
// known, failures with and without data, the summary and a record cancelled from the list.
import { describe, expect, it, vi } from 'vitest'
import { badgeFrom } from '../badgeRules.js'
import { useBadgeCenter } from '../composables/useBadgeCenter.js'

const item = (id, state = {}) => ({ ...badgeFrom({ id, badgeCode: `b${id}`, groupType: 'SKILL' }), ...state })
const owned = (id, worn = false) => item(id, { userBadgeId: `u${id}`, myStatus: 'EARNED', worn })
const notifier = () => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() })

describe('the badge centre', () => {
  it('ignores a load while one runs and opens a requested badge once it is loaded', async () => {
    let finish
    const repository = { loadCenter: vi.fn(() => new Promise((resolve) => (finish = resolve))) }
    const center = useBadgeCenter({ repository, notify: notifier(), ask: async () => true })
    const first = center.load()
    center.load()
    center.requestBadge('2')
    expect(repository.loadCenter).toHaveBeenCalledTimes(1)
    finish({ items: [owned('1', true), item('2'), owned('3')], applications: [] })
    await first
    expect(center.detail.value.id).toBe('2')
    expect(center.summary.value).toMatchObject({ lit: 2, total: 3, wornText: '已佩戴 1/3，展示在你的大神卡片和主页上' })
    expect(center.mine.value.map((entry) => entry.id)).toEqual(['1', '3'])
  })

  it('keeps a failure without data on the page and toasts one with data unless quiet', async () => {
    const repository = { loadCenter: vi.fn().mockRejectedValueOnce(new Error('勋章服务维护中')) }
    const notify = notifier()
    const center = useBadgeCenter({ repository, notify, ask: async () => true })
    await center.load()
    expect([center.state.loaded, center.state.error, notify.error.mock.calls.length]).toEqual([false, '勋章服务维护中', 0])
    repository.loadCenter.mockResolvedValueOnce({ items: [item('1')], applications: [] })
    await center.load()
    repository.loadCenter.mockRejectedValue(new Error('网络断开'))
    await center.load({ quiet: true })
    expect(notify.error).not.toHaveBeenCalled()
    await center.load()
    expect(notify.error).toHaveBeenCalledWith('网络断开')
    expect(center.state.items.map((entry) => entry.id)).toEqual(['1'])
  })

  it('cancels a record in review after the question and reloads quietly even when the cancel fails', async () => {
    const application = { id: '9', badgeId: '1', status: 'PENDING', version: 4, appliedTime: 1 }
    const repository = {
      loadCenter: vi.fn().mockResolvedValue({ items: [item('1', { pendingApplicationId: '9' })], applications: [application] }),
      cancelApplication: vi.fn().mockRejectedValue(new Error('申请已处理，无法取消')),
    }
    const notify = notifier()
    const center = useBadgeCenter({ repository, notify, ask: async () => true })
    await center.load()
    const [record] = center.records.value
    expect([record.name, record.inReview, center.reviewingCount.value]).toEqual(['未命名勋章', true, 1])
    await center.cancelRecord(record)
    expect(repository.cancelApplication).toHaveBeenCalledWith('9', 4)
    expect(notify.error).toHaveBeenCalledWith('申请已处理，无法取消')
    expect(repository.loadCenter).toHaveBeenCalledTimes(2)
  })
})
