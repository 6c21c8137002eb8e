/*
 * A list loaded page by page, the same for every list:
 *   - the next page loads when the view scrolls within `nearEndPx` of its end, one
 *     page at a time, until a short page or the server's total says there is no more
 *     (with `shortPageEnds` false, a short page ends it only when no total came: a
 *     server that answers short pages goes on while rows are missing, to an empty page);
 *   - rows already shown are not shown twice (pages shift when rows arrive meanwhile);
 *   - a reload keeps the rows on screen until its first page replaces them, and the
 *     answers of loads it replaced are dropped;
 *   - a failure keeps the rows, is kept in `error` and rejects the load.
 *
 * loadPage(pageNum, pageSize) resolves to { rows, total } (decodePage's shape);
 * pageNum starts at 1. reload() and loadMore() resolve true when their page was
 * applied, false when there was nothing to load or a reload replaced them.
 */
import { ref, shallowRef } from 'vue'

export function usePagedList({ loadPage, pageSize = 20, rowKey = (row) => row.id, nearEndPx = 120, shortPageEnds = true }) {
  if (typeof loadPage !== 'function') throw new TypeError('usePagedList: loadPage must be a function')
  const rows = shallowRef([])
  const total = ref(0)
  const loading = ref(false)
  const finished = ref(false)
  const error = ref(null)
  let loadedPages = 0
  let generation = 0
  // The keys of the rows this list last set, so that a page is checked against them
  // without going over the whole list; rebuilt when the owner replaced the rows.
  let seen = new Set()
  let seenFor = null

  async function fetchPage(pageNum, replace) {
    const mine = ++generation
    loading.value = true
    error.value = null
    try {
      const page = await loadPage(pageNum, pageSize)
      if (mine !== generation) return false
      const got = Array.isArray(page?.rows) ? page.rows : []
      const count = Number.isInteger(page?.total) ? page.total : 0
      const kept = replace ? [] : rows.value
      if (kept !== seenFor) seen = new Set(kept.map(rowKey))
      const fresh = got.filter((row) => {
        const key = rowKey(row)
        if (seen.has(key)) return false
        seen.add(key)
        return true
      })
      rows.value = seenFor = fresh.length ? kept.concat(fresh) : kept
      total.value = count
      loadedPages = pageNum
      finished.value =
        shortPageEnds || count <= 0 ? got.length < pageSize || (count > 0 && pageNum * pageSize >= count) : got.length === 0 || rows.value.length >= count
      return true
    } catch (failure) {
      if (mine !== generation) return false
      error.value = failure
      throw failure
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  const reload = () => fetchPage(1, true)

  // One page at a time: nothing while a load runs or after the last page.
  const loadMore = () => (loading.value || finished.value ? Promise.resolve(false) : fetchPage(loadedPages + 1, false))

  // For the list's scroll event; a failure shows through `error`.
  function onScroll(event) {
    const list = event.target
    if (list.scrollHeight - list.scrollTop - list.clientHeight > nearEndPx) return
    loadMore().catch(() => {})
  }

  return { rows, total, loading, finished, error, reload, loadMore, onScroll }
}
