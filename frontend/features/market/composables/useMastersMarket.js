/*
 * The market pane's behaviour, testable without mounting: the catalogue, badges and
 * statistics; the first page from the cache or the server; filters and the keyword
 * (applied 350 ms after the last keystroke, kept in the history after 2 s); paging with
 * only the newest request applied; refresh; the quiet reload on coming back; youth mode.
 */
import { computed, markRaw, reactive, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { PAGE_SIZE } from '../providerRepository.js'

export const FIRST_PAGE_FRESH_MS = 600000
export const COMEBACK_RELOAD_MS = 30000
export const KEYWORD_DELAY_MS = 350
export const HISTORY_DELAY_MS = 2000
export const KEYWORD_MAX = 30

export const MarketTexts = Object.freeze({
  loadMoreFailed: '加载更多失败',
  refreshed: '刷新成功',
  unavailable: '大神服务暂时不可用',
})

// Records are read, never changed in place: no deep proxies for hundreds of cards.
const raw = (rows) => rows.map((row) => markRaw(row))

const EMPTY_FILTERS = () => ({ gameId: '', zoneId: '', serviceType: '', gender: '', badgeCode: '' })

/**
 * deps:
 *   repository: page, filterableBadges, listDisplay, cachedListDisplay, cachedFirstPage
 *   catalog: fetchEnabled({ force }), subscribe(fn) -> unsubscribe
 *   history: the search history (list, add, remove, clear)
 *   notify: { success, error }
 *   now(), setTimer(fn, ms) -> id, clearTimer(id)
 */
export function createMastersMarket(deps) {
  const { repository, catalog, history, notify } = deps
  const now = deps.now ?? (() => Date.now())
  const setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms))
  const clearTimer = deps.clearTimer ?? ((id) => clearTimeout(id))

  const query = (pageNum) => ({ pageNum, ...state.filters, keyword: state.keyword })
  // Pages go on while the total says rows are missing (a row already shown is dropped
  // from a page that repeats it).
  const list = usePagedList({
    loadPage: async (pageNum) => {
      const page = await repository.page(query(pageNum))
      return { ...page, rows: raw(page.rows) }
    },
    pageSize: PAGE_SIZE,
    rowKey: (row) => row.publicUserId,
    shortPageEnds: false,
  })

  const state = reactive({
    games: [],
    badges: [],
    stats: repository.cachedListDisplay() ?? null,
    filters: EMPTY_FILTERS(),
    input: '',
    keyword: '',
    rows: list.rows,
    total: list.total,
    pageNum: list.loadedPages,
    // '' | 'initial' (nothing shown yet) | 'quiet' (the grid dims) | 'more'
    loading: computed(() => (list.loadingMore.value ? 'more' : list.loading.value ? (list.rows.value.length ? 'quiet' : 'initial') : '')),
    // Only an empty grid gives way to the error state.
    error: computed(() => (list.error.value && !list.rows.value.length && !list.loadingMore.value ? errorMessage(list.error.value) : '')),
    history: history.list(),
  })
  const lastLoadAt = shallowRef(-Infinity)
  let keywordTimer = null
  let historyTimer = null

  const selectedGame = computed(() => state.games.find((game) => game.id === state.filters.gameId) ?? null)
  const zones = computed(() => selectedGame.value?.zones ?? [])
  const filtered = computed(() => Object.values(state.filters).some(Boolean) || Boolean(state.keyword))
  const hasMore = computed(() => list.loadedPages.value > 0 && !list.finished.value)

  // A grid with rows stays on a failure, which is told in a toast.
  async function loadFirst() {
    try {
      const applied = await list.reload()
      if (applied) lastLoadAt.value = now()
      return applied
    } catch (error) {
      if (list.rows.value.length) notify.error(errorMessage(error))
      throw error
    }
  }
  const reload = () => loadFirst().catch(() => false)

  async function loadMore() {
    if (!hasMore.value) return
    await list.loadMore().catch(() => notify.error(MarketTexts.loadMoreFailed))
  }

  // A catalogue update drops a game or zone it no longer lists.
  function applyGames(games) {
    state.games = games
    const game = games.find((entry) => entry.id === state.filters.gameId)
    if (state.filters.gameId && !game) setFilters({ gameId: '', zoneId: '' })
    else if (state.filters.zoneId && !game.zones.some((zone) => zone.id === state.filters.zoneId)) setFilters({ zoneId: '' })
  }

  async function refreshCatalog(force = false) {
    try {
      applyGames(await catalog.fetchEnabled({ force }))
    } catch {
      // The previous games stay.
    }
  }
  const loadBadges = () =>
    repository.filterableBadges().then(
      (badges) => (state.badges = badges),
      () => {},
    )
  const loadStats = () => repository.listDisplay().then((stats) => (state.stats = stats))

  function setFilters(changes) {
    const next = { ...state.filters, ...changes }
    if ('gameId' in changes && changes.gameId !== state.filters.gameId) next.zoneId = changes.zoneId ?? ''
    if (Object.keys(next).every((name) => next[name] === state.filters[name])) return
    state.filters = next
    void reload()
  }

  function applyKeyword(value) {
    const keyword = String(value ?? '').trim()
    if (keyword === state.keyword) return
    state.keyword = keyword
    void reload()
  }

  function remember(word) {
    clearTimer(historyTimer)
    historyTimer = null
    if (String(word ?? '').trim()) state.history = history.add(word)
  }

  function type(value) {
    state.input = String(value ?? '').slice(0, KEYWORD_MAX)
    clearTimer(keywordTimer)
    clearTimer(historyTimer)
    keywordTimer = setTimer(() => applyKeyword(state.input), KEYWORD_DELAY_MS)
    historyTimer = setTimer(() => remember(state.input), HISTORY_DELAY_MS)
  }

  function submit() {
    clearTimer(keywordTimer)
    applyKeyword(state.input)
    remember(state.input)
  }

  function chooseHistory(word) {
    state.input = word
    clearTimer(keywordTimer)
    applyKeyword(word)
    remember(word)
  }

  const unsubscribe = catalog.subscribe(applyGames)

  return {
    state,
    selectedGame,
    zones,
    filtered,
    hasMore,
    lastLoadAt,
    loadMore,
    setFilters,
    type,
    submit,
    chooseHistory,
    removeHistory: (word) => (state.history = history.remove(word)),
    clearHistory: () => (state.history = history.clear()),
    // Opening a provider found by a search keeps the search.
    openedFromSearch: () => state.keyword && remember(state.keyword),

    async mount() {
      void refreshCatalog()
      void loadBadges()
      void loadStats().catch(() => {})
      const cached = repository.cachedFirstPage()
      if (!cached) return reload()
      list.show({ rows: raw(cached.rows), total: cached.total })
      lastLoadAt.value = cached.savedAt
      if (now() - cached.savedAt < FIRST_PAGE_FRESH_MS) return true
      return reload()
    },

    async refresh() {
      try {
        await Promise.all([loadStats(), catalog.fetchEnabled({ force: true }).then(applyGames), loadFirst()])
        notify.success(MarketTexts.refreshed)
      } catch (error) {
        notify.error(errorMessage(error))
      }
    },

    retry: () => reload(),
    // The statistics show in youth mode as well.
    loadStats: () => loadStats().catch(() => {}),

    // The section shown again or the page visible again.
    comeBack() {
      void refreshCatalog()
      if (now() - lastLoadAt.value >= COMEBACK_RELOAD_MS && !state.loading && state.pageNum <= 1) return reload()
      return Promise.resolve(false)
    },

    // Youth mode clears every filter, the keyword and the grid without a request; leaving
    // it reloads.
    enterYouthMode() {
      list.reset()
      clearTimer(keywordTimer)
      clearTimer(historyTimer)
      state.filters = EMPTY_FILTERS()
      state.input = ''
      state.keyword = ''
    },
    leaveYouthMode: () => reload(),

    clearFilters() {
      clearTimer(keywordTimer)
      state.input = ''
      state.keyword = ''
      state.filters = EMPTY_FILTERS()
      return reload()
    },

    stop() {
      list.reset()
      clearTimer(keywordTimer)
      clearTimer(historyTimer)
      unsubscribe()
    },
  }
}
