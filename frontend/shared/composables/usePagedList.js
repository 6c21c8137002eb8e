/*
 * A list loaded page by page, the same for every list:
 *   - the next page loads when the view scrolls within `nearEndPx` of its end, one
 *     page at a time, until a short page or the server's total says there is no more
 *     (with `shortPageEnds` false, a short page ends it only when no total came: a
 *     server that answers short pages goes on while rows are missing, to an empty page);
 *   - rows already shown are not shown twice (pages shift when rows arrive meanwhile);
 *   - a reload keeps the rows on screen until its first page replaces them, and the
 *     answers of loads it replaced are dropped;
 *   - a failure keeps the rows, is kept in `error` and rejects the load;
 *   - a quiet load (a refresh nobody asked for) leaves `loading` alone, and its failure
 *     shows in `error` only while no rows are shown.
 * show(answer) puts up a first page known without asking (a cache) as page 1, dropping
 * what is on its way. With `numbered`, the list shows one page at a time instead ("page n of m"): goTo(n)
 * replaces the rows with page n once it answers, reload() loads the current page again.
 *
 * With `cursor`, the server hands out a cursor instead of page numbers: loadPage(cursor,
 * pageSize) gets '' for the first page and then the `nextCursor` of the last answer; the
 * list ends at an answer that says `finished`, gives no next cursor or no rows.
 * With `applyPage(answer, { replace })`, the owner keeps the rows itself (a list merged
 * with live updates): each answer still current is handed over and `rows` stays empty.
 *
 * loadPage(pageNum, pageSize) resolves to { rows, total } (decodePage's shape), with any
 * further fields the owner wants kept in `lastPage`; pageNum starts at 1. reload(),
 * goTo() and loadMore() resolve true when their page was applied, false when there was
 * nothing to load or a later load replaced them.
 */
import { computed, ref, shallowRef } from 'vue'

export function usePagedList({
  loadPage,
  pageSize = 20,
  rowKey = (row) => row.id,
  nearEndPx = 120,
  shortPageEnds = true,
  numbered = false,
  cursor = false,
  applyPage = null,
}) {
  if (typeof loadPage !== 'function') throw new TypeError('usePagedList: loadPage must be a function')
  const rows = shallowRef([])
  const total = ref(0)
  const loading = ref(false)
  // A next page (not a first or numbered one) is on its way.
  const loadingMore = ref(false)
  const finished = ref(false)
  const error = ref(null)
  // The last answer applied, as loadPage gave it.
  const lastPage = shallowRef(null)
  // Numbered: the page asked for last, so that quick presses of "next" add up.
  const page = ref(1)
  const pageCount = computed(() => Math.max(1, Math.ceil(total.value / pageSize)))
  // Cursor: where the next page starts.
  const nextCursor = ref('')
  // The pages applied so far (a next page asks for the one after).
  const loadedPages = ref(0)
  let generation = 0
  // The keys of the rows this list last set, so that a page is checked against them
  // without going over the whole list; rebuilt when the owner replaced the rows.
  let seen = new Set()
  let seenFor = null

  // `at`: the page number, or the cursor in cursor mode.
  function apply(answer, at, replace) {
    const got = Array.isArray(answer?.rows) ? answer.rows : []
    const count = Number.isInteger(answer?.total) ? answer.total : 0
    if (applyPage) applyPage(answer, { replace })
    else {
      const kept = replace ? [] : rows.value
      if (kept !== seenFor) seen = new Set(kept.map(rowKey))
      const fresh = got.filter((row) => {
        const key = rowKey(row)
        if (seen.has(key)) return false
        seen.add(key)
        return true
      })
      rows.value = seenFor = fresh.length ? kept.concat(fresh) : kept
    }
    total.value = count
    lastPage.value = answer
    error.value = null
    if (cursor) {
      nextCursor.value = answer?.nextCursor ?? ''
      finished.value = answer?.finished === true || !nextCursor.value || got.length === 0
      return
    }
    loadedPages.value = at
    finished.value =
      shortPageEnds || count <= 0 ? got.length < pageSize || (count > 0 && at * pageSize >= count) : got.length === 0 || rows.value.length >= count
  }

  async function fetchPage(at, replace, { quiet = false } = {}) {
    const mine = ++generation
    if (!quiet) {
      loading.value = true
      error.value = null
    }
    loadingMore.value = !replace
    try {
      const answer = await loadPage(at, pageSize)
      if (mine !== generation) return false
      apply(answer, at, replace)
      return true
    } catch (failure) {
      if (mine !== generation) return false
      if (!quiet || rows.value.length === 0) error.value = failure
      throw failure
    } finally {
      if (mine === generation) loading.value = loadingMore.value = false
    }
  }

  // For a list whose subject changed (another user, another game): nothing shown, nothing
  // on its way, until the next load.
  function reset() {
    generation += 1
    rows.value = []
    total.value = 0
    lastPage.value = null
    error.value = null
    loading.value = loadingMore.value = finished.value = false
    loadedPages.value = 0
    page.value = 1
    nextCursor.value = ''
  }

  function show(answer) {
    generation += 1
    loading.value = loadingMore.value = false
    page.value = 1
    apply(answer, cursor ? '' : 1, true)
  }

  const reload = (options) => fetchPage(cursor ? '' : numbered ? page.value : 1, true, options)

  // Numbered: page n, kept within the pages the last total allows.
  function goTo(pageNum, options) {
    page.value = Math.min(Math.max(1, Math.trunc(pageNum) || 1), pageCount.value)
    return fetchPage(page.value, true, options)
  }

  // One page at a time: nothing while a load runs or after the last page.
  const loadMore = () => (loading.value || finished.value ? Promise.resolve(false) : fetchPage(cursor ? nextCursor.value : loadedPages.value + 1, false))

  // For the list's scroll event; a failure shows through `error`.
  function onScroll(event) {
    const list = event.target
    if (list.scrollHeight - list.scrollTop - list.clientHeight > nearEndPx) return
    loadMore().catch(() => {})
  }

  return {
    rows,
    total,
    loading,
    loadingMore,
    finished,
    error,
    lastPage,
    page,
    pageCount,
    nextCursor,
    loadedPages,
    reload,
    goTo,
    loadMore,
    onScroll,
    reset,
    show,
  }
}
