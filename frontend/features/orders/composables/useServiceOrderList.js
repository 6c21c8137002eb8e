/*
 * An order list of one side: its tab, the status counts behind the badges, and the rows
 * of the tab by cursor, 20 a page. Without an explicit tab the first tab with orders is
 * shown when the current one is empty. Every change of an order reloads counts and rows.
 */
import { computed, onBeforeUnmount, onMounted, ref, shallowRef } from 'vue'
import { SERVICE_ORDERS_CHANGED_EVENT } from '../../../app/events.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { DEFAULT_TAB, chosenTab, listSummary, tabCounts, tabQuery, tabsOf } from '../orderTabs.js'
import { ORDER_PAGE_SIZE, serviceOrderRepository } from '../serviceOrderRepository.js'

export const NEAR_END_PX = 160

// A cursor-paged source in the page-number shape of usePagedList: page n asks with the
// cursor page n-1 answered; a page without a next cursor is the last.
export function cursorPages(fetch, pageSize = ORDER_PAGE_SIZE) {
  let cursors = ['']
  return {
    reset: () => (cursors = ['']),
    async loadPage(pageNum) {
      const mine = cursors
      const page = await fetch(mine[pageNum - 1] ?? '')
      mine[pageNum] = page.nextCursor
      const total = page.nextCursor ? 0 : (pageNum - 1) * pageSize + page.rows.length
      return { rows: page.rows, total }
    },
  }
}

export function useServiceOrderList({ side, initialTab = null, repository = serviceOrderRepository, listen = true } = {}) {
  const tabs = tabsOf(side)
  const asked = tabs.some((entry) => entry.key === initialTab)
  const tab = ref(asked ? initialTab : DEFAULT_TAB[side === 'provider' ? 'provider' : 'buyer'])
  let explicit = asked
  const statusCounts = shallowRef({})
  const countsError = ref(null)
  const counts = computed(() => tabCounts(side, statusCounts.value))
  const summary = computed(() => listSummary(side, counts.value, statusCounts.value))

  const pages = cursorPages((cursor) => repository.page({ ...tabQuery(side, tab.value), cursor }))
  const list = usePagedList({ loadPage: (pageNum) => pages.loadPage(pageNum), pageSize: ORDER_PAGE_SIZE, nearEndPx: NEAR_END_PX })

  function reloadRows() {
    pages.reset()
    return list.reload().catch(() => false)
  }

  let countsGeneration = 0
  async function loadCounts() {
    const mine = ++countsGeneration
    try {
      const answer = await repository.statusCounts(side)
      if (mine !== countsGeneration) return
      statusCounts.value = answer
      countsError.value = null
      const next = chosenTab(side, counts.value, tab.value, explicit)
      if (next !== tab.value) {
        tab.value = next
        await reloadRows()
      }
    } catch (failure) {
      if (mine === countsGeneration) countsError.value = failure
    }
  }

  const reload = () => Promise.all([loadCounts(), reloadRows()])

  function selectTab(key) {
    explicit = true
    if (key === tab.value) return reloadRows()
    tab.value = key
    return reloadRows()
  }

  // Calls within one task (an action's own reload and its change event) load once.
  let pending = null
  function scheduleReload() {
    pending ??= Promise.resolve().then(() => {
      pending = null
      return reload()
    })
    return pending
  }

  if (listen) {
    onMounted(() => {
      window.addEventListener(SERVICE_ORDERS_CHANGED_EVENT, scheduleReload)
      void reload()
    })
    onBeforeUnmount(() => window.removeEventListener(SERVICE_ORDERS_CHANGED_EVENT, scheduleReload))
  }

  return {
    tabs,
    tab,
    counts,
    statusCounts,
    countsError,
    summary,
    rows: list.rows,
    loading: list.loading,
    finished: list.finished,
    error: list.error,
    loadMore: () => list.loadMore().catch(() => false),
    reload,
    scheduleReload,
    selectTab,
  }
}
