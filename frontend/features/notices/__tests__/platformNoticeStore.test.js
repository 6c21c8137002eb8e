// @vitest-environment node
// The run's business-notice numbers: one unread load at a time, failures keep the
// numbers, every bump grows the revision.
import { describe, expect, it, vi } from 'vitest'
import { createPlatformNoticeStore } from '../platformNoticeStore.js'

const deferred = () => {
  let resolve, reject
  const promise = new Promise((yes, no) => ((resolve = yes), (reject = no)))
  return { promise, resolve, reject }
}

describe('the platform notice store', () => {
  it('joins a load already running and applies its answer once', async () => {
    const answer = deferred()
    const repository = { unreadCounts: vi.fn(() => answer.promise) }
    const store = createPlatformNoticeStore({ repository })
    const first = store.refreshNoticeUnread()
    const second = store.bumpNoticeRevision()
    expect(second).toBe(first)
    expect(repository.unreadCounts).toHaveBeenCalledTimes(1)
    expect(store.revision.value).toBe(1)
    answer.resolve({ total: 4, actionRequired: 2 })
    await first
    expect([store.unreadTotal.value, store.actionRequired.value]).toEqual([4, 2])
    await store.refreshNoticeUnread()
    expect(repository.unreadCounts).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['a failure keeps the numbers', () => Promise.reject(new Error('down')), [3, 1]],
    ['missing values are 0', () => Promise.resolve({ total: 5 }), [5, 0]],
    ['negative values are 0', () => Promise.resolve({ total: -2, actionRequired: -1 }), [0, 0]],
  ])('%s', async (_, next, expected) => {
    const unreadCounts = vi.fn().mockResolvedValueOnce({ total: 3, actionRequired: 1 }).mockImplementationOnce(next)
    const store = createPlatformNoticeStore({ repository: { unreadCounts } })
    await store.refreshNoticeUnread()
    await store.bumpNoticeRevision()
    expect([store.unreadTotal.value, store.actionRequired.value]).toEqual(expected)
  })

  it('drops an answer for the account signed out in the meantime', async () => {
    const answer = deferred()
    const store = createPlatformNoticeStore({ repository: { unreadCounts: () => answer.promise } })
    store.refreshNoticeUnread()
    store.reset()
    answer.resolve({ total: 9, actionRequired: 9 })
    await answer.promise
    await Promise.resolve()
    expect(store.unreadTotal.value).toBe(0)
  })
})
