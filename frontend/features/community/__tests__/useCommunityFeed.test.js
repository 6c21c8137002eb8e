// @vitest-environment node
// The feed's start and game changes decide from the cache, the counts and this run's
// memory whether the server is asked; likes flip at once and flip back on failure.
import { describe, expect, it, vi } from 'vitest'
import { reactive } from 'vue'
import { useCommunityFeed } from '../composables/useCommunityFeed.js'

const NOW = 1_800_000_000_000
const row = (id, extra = {}) => ({ id: String(id), likeStatus: false, likeCount: 0, ...extra })

function setup({ caches = {}, counts = {}, newCount = {}, feedRows = [row(9)] } = {}) {
  const store = reactive({ gameFilter: '', newFeedPostCount: 0, unreadMomentsUserCount: 0 })
  const repository = {
    feed: vi.fn(async () => ({ rows: feedRows, total: feedRows.length })),
    loadUnreadCounts: vi.fn(async () => {
      if (counts.fail) throw new Error('down')
      store.newFeedPostCount = counts.newFeedPostCount ?? 0
      return 0
    }),
    newFeedCount: vi.fn(async (game) => {
      if (newCount[game] instanceof Error) throw newCount[game]
      return newCount[game] ?? 0
    }),
    like: vi.fn(async () => {}),
  }
  const notify = { error: vi.fn() }
  const readCache = (game) => caches[game] ?? null
  const feed = useCommunityFeed({ repository, store, notify, readCache, now: () => NOW })
  return { feed, store, repository, notify }
}
const cache = (ageMs, ids = [1, 2]) => ({ moments: ids.map((id) => row(id)), total: ids.length, savedAt: NOW - ageMs })

describe('feed start', () => {
  it.each([
    ['young cache, no new posts: no page request', { caches: { '': cache(1000) } }, 0, ['1', '2']],
    ['young cache, two new posts: fetched', { caches: { '': cache(1000) }, counts: { newFeedPostCount: 2 } }, 1, ['9']],
    ['old cache: fetched', { caches: { '': cache(600000) } }, 1, ['9']],
    ['counts failing: fetched', { caches: { '': cache(1000) }, counts: { fail: true } }, 1, ['9']],
    ['no cache: fetched without counts', {}, 1, ['9']],
  ])('%s', async (_name, options, feedCalls, shown) => {
    const { feed, store, repository } = setup(options)
    await feed.start()
    expect(repository.feed).toHaveBeenCalledTimes(feedCalls)
    expect(feed.items.value.map((item) => item.id)).toEqual(shown)
    expect(store.newFeedPostCount).toBe(0)
  })
})

describe('changing the game', () => {
  it.each([
    ['cached and nothing new: the cache stands', { caches: { 3: cache(1000, [5]) }, newCount: { 3: 0 } }, 1, 0, ['5']],
    ['cached with new posts: fetched', { caches: { 3: cache(1000, [5]) }, newCount: { 3: 2 } }, 1, 1, ['9']],
    ['cached but old: fetched', { caches: { 3: cache(700000, [5]) }, newCount: { 3: 0 } }, 1, 1, ['9']],
    ['count failing: fetched', { caches: { 3: cache(1000, [5]) }, newCount: { 3: new Error('x') } }, 1, 1, ['9']],
    ['no cache: fetched at once', {}, 0, 1, ['9']],
  ])('%s', async (_name, options, countCalls, feedCalls, shown) => {
    const { feed, repository, store } = setup(options)
    await feed.changeGame('3')
    expect([repository.newFeedCount.mock.calls.length, repository.feed.mock.calls.length]).toEqual([countCalls, feedCalls])
    expect(store.gameFilter).toBe('3')
    expect(feed.items.value.map((item) => item.id)).toEqual(shown)
  })

  it('asks the server again for a game fetched in this run, and the cache check for one only cached', async () => {
    const { feed, repository } = setup({ caches: { 3: cache(1000, [5]) }, newCount: { 3: 0 } })
    await feed.changeGame('2')
    await feed.changeGame('')
    await feed.changeGame('2')
    expect(repository.feed.mock.calls.map(([args]) => args.gameId)).toEqual(['2', '', '2'])
    await feed.changeGame('3')
    await feed.changeGame('3')
    // The cache that stood counts as fresh: the second visit asks the server directly.
    expect(repository.newFeedCount).toHaveBeenCalledTimes(1)
    expect(repository.feed.mock.calls.at(-1)[0].gameId).toBe('3')
  })

  it('drops a page answered after the filter moved on', async () => {
    const { feed, repository } = setup()
    let answer
    repository.feed.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)))
    const first = feed.changeGame('1')
    await feed.changeGame('2')
    answer({ rows: [row(77)], total: 1 })
    await first
    expect(feed.items.value.map((item) => item.id)).toEqual(['9'])
  })
})

describe('paging', () => {
  const page = (ids, total) => ({ rows: ids.map((id) => row(id)), total })

  it('appends the next page without repeats until the total, and says a failure in a toast', async () => {
    const { feed, repository, notify } = setup()
    repository.feed.mockResolvedValueOnce(page([1, 2], 5))
    await feed.start()
    repository.feed.mockResolvedValueOnce(page([2, 3, 4], 5))
    await feed.loadNext()
    expect([feed.items.value.map((item) => item.id), feed.state.hasMore]).toEqual([['1', '2', '3', '4'], true])
    expect(repository.feed.mock.calls.at(-1)[0]).toMatchObject({ pageNum: 2, pageSize: 20, gameId: '' })
    repository.feed.mockRejectedValueOnce(new Error(''))
    await feed.loadNext()
    expect(notify.error).toHaveBeenCalledWith('加载社区动态失败')
    repository.feed.mockResolvedValueOnce(page([5], 5))
    await feed.loadNext()
    expect(repository.feed.mock.calls.at(-1)[0].pageNum).toBe(3)
    expect([feed.items.value.length, feed.state.hasMore]).toEqual([5, false])
    await feed.loadNext()
    expect(repository.feed).toHaveBeenCalledTimes(4)
  })

  it('drops a next page answered after the game changed', async () => {
    const { feed, repository } = setup()
    repository.feed.mockResolvedValueOnce(page([1], 3))
    await feed.start()
    let answer
    repository.feed.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)))
    const next = feed.loadNext()
    expect(feed.state.loadingMore).toBe(true)
    await feed.changeGame('2')
    answer(page([2, 3], 3))
    await next
    expect(feed.items.value.map((item) => item.id)).toEqual(['9'])
    expect(feed.state.loadingMore).toBe(false)
  })
})

describe('likes', () => {
  it('flips at once, never below zero, and flips back on failure with the text', async () => {
    const { feed, repository, notify } = setup({ feedRows: [row(1, { likeCount: 0, likeStatus: true })] })
    await feed.start()
    repository.like.mockRejectedValueOnce(new Error(''))
    const pending = feed.likes.toggle(feed.items.value[0])
    expect(feed.items.value[0]).toMatchObject({ likeStatus: false, likeCount: 0 })
    await feed.likes.toggle(feed.items.value[0])
    expect(repository.like).toHaveBeenCalledTimes(1)
    await pending
    expect(feed.items.value[0]).toMatchObject({ likeStatus: true, likeCount: 0 })
    expect(notify.error).toHaveBeenCalledWith('取消点赞失败')
  })
})
