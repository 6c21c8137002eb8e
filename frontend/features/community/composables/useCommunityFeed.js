// The community feed's list: the cached first page shown at once and checked against the
// new-post counts, game changes that ask the server only when needed, pages of 20, the
// answers of an older filter dropped, and likes one request per moment at a time.
import { reactive, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { FEED_CACHE_FRESH_MS, readFeedCache } from '../feedCache.js'

export const FEED_PAGE_SIZE = 20

export function createLikeToggler({ repository, notify, replace }) {
  const busy = reactive(new Set())
  async function toggle(moment) {
    if (!moment?.id || busy.has(moment.id)) return
    const on = !moment.likeStatus
    const flipped = { ...moment, likeStatus: on, likeCount: Math.max(0, moment.likeCount + (on ? 1 : -1)) }
    busy.add(moment.id)
    replace(flipped)
    try {
      await repository.like(moment.id, on)
    } catch (error) {
      replace(moment)
      notify.error(errorMessage(error, on ? '点赞失败' : '取消点赞失败'))
    } finally {
      busy.delete(moment.id)
    }
  }
  return { busy, toggle }
}

export function useCommunityFeed({ repository, store, notify, readCache = readFeedCache, now = () => Date.now(), onGameChanged = () => {} }) {
  const items = shallowRef([])
  const state = reactive({ total: 0, loading: false, loadingMore: false, error: '', hasMore: false, loaded: false })
  const fresh = new Set() // games whose first page came from the server in this run
  const firstLoads = new Map() // filter -> promise
  let lastPageRows = 0

  const replace = (moment) => (items.value = items.value.map((item) => (item.id === moment.id ? moment : item)))
  const remove = (id) => {
    const before = items.value.length
    items.value = items.value.filter((item) => item.id !== id)
    if (items.value.length !== before) state.total = Math.max(0, state.total - 1)
  }
  const likes = createLikeToggler({ repository, notify, replace })
  const computeMore = () => (state.hasMore = items.value.length < state.total && lastPageRows > 0)

  function showCache(cache) {
    items.value = cache.moments
    state.total = cache.total
    lastPageRows = cache.moments.length
    state.error = ''
    state.loaded = true
    computeMore()
  }

  function loadFirst() {
    const filter = store.gameFilter
    if (firstLoads.has(filter)) return firstLoads.get(filter)
    state.loading = true
    const run = (async () => {
      try {
        const page = await repository.feed({ pageNum: 1, pageSize: FEED_PAGE_SIZE, gameId: filter })
        if (store.gameFilter !== filter) return
        items.value = page.rows.filter((row) => row.id)
        state.total = page.total
        lastPageRows = page.rows.length
        state.error = ''
        state.loaded = true
        computeMore()
        fresh.add(filter)
        if (filter === '') store.newFeedPostCount = 0
      } catch (error) {
        if (store.gameFilter === filter) state.error = errorMessage(error, '加载社区动态失败')
        throw error
      } finally {
        firstLoads.delete(filter)
        if (store.gameFilter === filter || !firstLoads.size) state.loading = firstLoads.has(store.gameFilter)
      }
    })()
    run.catch(() => {})
    firstLoads.set(filter, run)
    return run
  }

  let page = 1
  async function loadNext() {
    if (state.loading || state.loadingMore || !state.hasMore) return
    const filter = store.gameFilter
    state.loadingMore = true
    try {
      const answer = await repository.feed({ pageNum: page + 1, pageSize: FEED_PAGE_SIZE, gameId: filter })
      if (store.gameFilter !== filter) return
      const known = new Set(items.value.map((item) => item.id))
      items.value = [...items.value, ...answer.rows.filter((row) => row.id && !known.has(row.id))]
      state.total = answer.total
      lastPageRows = answer.rows.length
      page += 1
      computeMore()
    } catch (error) {
      if (store.gameFilter === filter) notify.error(errorMessage(error, '加载社区动态失败'))
    } finally {
      state.loadingMore = false
    }
  }
  const first = () => {
    page = 1
    return loadFirst()
  }

  // On mount: the cache at once, then the counts decide whether the server is asked.
  async function start() {
    const cache = readCache(store.gameFilter)
    if (!cache) return first().catch(() => {})
    showCache(cache)
    let stale = now() - cache.savedAt >= FEED_CACHE_FRESH_MS
    try {
      await repository.loadUnreadCounts()
      stale ||= store.newFeedPostCount > 0
    } catch {
      stale = true
    }
    if (stale) await first().catch(() => {})
  }

  async function changeGame(gameId) {
    const filter = String(gameId ?? '')
    store.gameFilter = filter
    items.value = []
    state.total = 0
    state.error = ''
    state.hasMore = false
    state.loaded = false
    page = 1
    onGameChanged()
    if (fresh.has(filter)) return first().catch(() => {})
    const cache = readCache(filter)
    if (!cache) return first().catch(() => {})
    showCache(cache)
    let count
    try {
      count = await repository.newFeedCount(filter)
    } catch {
      count = null
    }
    if (store.gameFilter !== filter) return
    if (count !== null && count <= 0 && now() - cache.savedAt < FEED_CACHE_FRESH_MS) fresh.add(filter)
    else await first().catch(() => {})
  }

  return { items, state, likes, start, changeGame, loadFirst: first, loadNext, replace, remove, fresh }
}
