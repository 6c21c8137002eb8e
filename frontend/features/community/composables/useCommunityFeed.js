// The community feed's list: the cached first page shown at once and checked against the
// new-post counts, game changes that ask the server only when needed, pages of 20, the
// answers of an older filter dropped, and likes one request per moment at a time.
import { computed, reactive } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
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
  // Pages go on while the total says moments are missing.
  const list = usePagedList({
    loadPage: async (pageNum, pageSize) => {
      const page = await repository.feed({ pageNum, pageSize, gameId: store.gameFilter })
      return { ...page, rows: page.rows.filter((row) => row.id) }
    },
    pageSize: FEED_PAGE_SIZE,
    shortPageEnds: false,
  })
  const items = list.rows
  const state = reactive({
    total: list.total,
    // The first page of the game shown is on its way.
    loading: computed(() => list.loading.value && !list.loadingMore.value),
    loadingMore: list.loadingMore,
    // Why the first page could not be loaded.
    error: '',
    hasMore: computed(() => state.loaded && !list.finished.value),
    loaded: false,
  })
  const fresh = new Set() // games whose first page came from the server in this run
  // The first load on its way, { filter, run }: asked again for the same game, it is shared.
  let firstLoad = null

  const replace = (moment) => (items.value = items.value.map((item) => (item.id === moment.id ? moment : item)))
  const remove = (id) => {
    const before = items.value.length
    items.value = items.value.filter((item) => item.id !== id)
    if (items.value.length !== before) state.total = Math.max(0, state.total - 1)
  }
  const likes = createLikeToggler({ repository, notify, replace })

  function showCache(cache) {
    list.show({ rows: cache.moments, total: cache.total })
    state.error = ''
    state.loaded = true
  }

  function loadFirst() {
    const filter = store.gameFilter
    if (firstLoad?.filter === filter) return firstLoad.run
    const run = (async () => {
      try {
        if (!(await list.reload())) return
        state.error = ''
        state.loaded = true
        fresh.add(filter)
        if (filter === '') store.newFeedPostCount = 0
      } catch (error) {
        if (store.gameFilter === filter) state.error = errorMessage(error, '加载社区动态失败')
        throw error
      } finally {
        if (firstLoad?.run === run) firstLoad = null
      }
    })()
    run.catch(() => {})
    firstLoad = { filter, run }
    return run
  }

  async function loadNext() {
    if (!state.hasMore) return
    await list.loadMore().catch((error) => notify.error(errorMessage(error, '加载社区动态失败')))
  }

  // On mount: the cache at once, then the counts decide whether the server is asked.
  async function start() {
    const cache = readCache(store.gameFilter)
    if (!cache) return loadFirst().catch(() => {})
    showCache(cache)
    let stale = now() - cache.savedAt >= FEED_CACHE_FRESH_MS
    try {
      await repository.loadUnreadCounts()
      stale ||= store.newFeedPostCount > 0
    } catch {
      stale = true
    }
    if (stale) await loadFirst().catch(() => {})
  }

  async function changeGame(gameId) {
    const filter = String(gameId ?? '')
    store.gameFilter = filter
    // What the last game had on its way is dropped with its moments.
    list.reset()
    firstLoad = null
    state.error = ''
    state.loaded = false
    onGameChanged()
    if (fresh.has(filter)) return loadFirst().catch(() => {})
    const cache = readCache(filter)
    if (!cache) return loadFirst().catch(() => {})
    showCache(cache)
    let count
    try {
      count = await repository.newFeedCount(filter)
    } catch {
      count = null
    }
    if (store.gameFilter !== filter) return
    if (count !== null && count <= 0 && now() - cache.savedAt < FEED_CACHE_FRESH_MS) fresh.add(filter)
    else await loadFirst().catch(() => {})
  }

  return { items, state, likes, start, changeGame, loadFirst, loadNext, replace, remove, fresh }
}
