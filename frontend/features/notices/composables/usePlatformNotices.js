/*
 * The platform notice pane's behaviour: counts and page 1 together (tabs only when more
 * than one domain has notices, the unread filter only while something is unread), pages
 * near the end, manage mode with deletion in slices, marking all read, and a press that
 * marks read and opens the target. Every change is announced through the notice store,
 * whose revision reloads the pane quietly.
 */
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { NOTICE_DOMAINS } from '../businessNoticeRepository.js'

export const NOTICE_PAGE_SIZE = 20
export const NEAR_END_PX = 160
export const PlatformNoticeText = Object.freeze({
  loadFailed: '平台通知加载失败',
  moreFailed: '加载更多通知失败',
  markAllFailed: '标记已读失败',
  deleteFailed: '删除通知失败',
  nothingUnread: '暂无未读通知',
})

/**
 * deps: repository (page, unreadCounts, domainTotals, markAllRead, deleteBatch), bump()
 * (the store's bumpNoticeRevision), openTarget(notice), toast ({ success, error }).
 */
export function usePlatformNotices({ repository, bump, openTarget, toast }) {
  const domain = ref('')
  const unreadOnly = ref(false)
  const unreadTotal = ref(0)
  const domainTotals = shallowRef({})
  const loading = ref(false)
  const error = ref('')
  const loaded = ref(false)
  let generation = 0

  const paged = usePagedList({
    pageSize: NOTICE_PAGE_SIZE,
    nearEndPx: NEAR_END_PX,
    loadPage: (pageNum, pageSize) => repository.page({ pageNum, pageSize, domain: domain.value, unreadOnly: unreadOnly.value }),
  })
  const rows = paged.rows

  const domainsWithNotices = computed(() => NOTICE_DOMAINS.filter((key) => (domainTotals.value[key] ?? 0) > 0))
  const showTabs = computed(() => domainsWithNotices.value.length > 1)
  const domainSum = computed(() => NOTICE_DOMAINS.reduce((sum, key) => sum + Math.max(0, domainTotals.value[key] ?? 0), 0))

  // ---- loading ----

  async function load({ quiet = false } = {}) {
    const mine = ++generation
    if (!quiet) loading.value = true
    try {
      const [totals, counts] = await Promise.all([repository.domainTotals(), repository.unreadCounts()])
      if (mine !== generation) return
      const withNotices = NOTICE_DOMAINS.filter((key) => (totals[key] ?? 0) > 0)
      if (withNotices.length <= 1) domain.value = ''
      const unread = Math.max(0, counts.total ?? 0)
      if (unread <= 0) unreadOnly.value = false
      const applied = await paged.reload()
      if (mine !== generation || !applied) return
      domainTotals.value = totals
      unreadTotal.value = unread
      keepListedSelection()
      error.value = ''
      loaded.value = true
    } catch (failure) {
      if (mine !== generation) return
      if (!quiet || !rows.value.length) error.value = errorMessage(failure, PlatformNoticeText.loadFailed)
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  function loadMore() {
    if (loading.value || error.value) return Promise.resolve(false)
    return paged.loadMore().catch((failure) => {
      toast.error(errorMessage(failure, PlatformNoticeText.moreFailed))
      return false
    })
  }

  function onScroll(event) {
    const list = event.target
    if (list.scrollHeight - list.scrollTop - list.clientHeight <= NEAR_END_PX) loadMore()
  }

  function chooseDomain(key) {
    if (domain.value === key) return
    domain.value = key
    load()
  }

  function toggleUnread() {
    if (!unreadOnly.value && unreadTotal.value <= 0) return
    unreadOnly.value = !unreadOnly.value
    load()
  }

  const markingAll = ref(false)
  async function markAllRead() {
    if (unreadTotal.value <= 0 || markingAll.value) return
    markingAll.value = true
    try {
      await repository.markAllRead()
      rows.value = rows.value.map((row) => (row.read ? row : { ...row, read: true }))
      bump()
    } catch {
      toast.error(PlatformNoticeText.markAllFailed)
    } finally {
      markingAll.value = false
    }
  }

  // ---- manage mode ----

  const managing = ref(false)
  const selected = shallowRef(new Set())
  const deleting = ref(false)
  const selectedRows = computed(() => rows.value.filter((row) => selected.value.has(row.id)))
  const allSelected = computed(() => rows.value.length > 0 && rows.value.every((row) => selected.value.has(row.id)))

  function keepListedSelection() {
    const listed = new Set(rows.value.map((row) => row.id))
    const kept = [...selected.value].filter((id) => listed.has(id))
    if (kept.length !== selected.value.size) selected.value = new Set(kept)
  }

  function setManaging(on) {
    if (!on && deleting.value) return
    managing.value = on
    selected.value = new Set()
  }

  function toggleSelected(notice) {
    const next = new Set(selected.value)
    if (next.has(notice.id)) next.delete(notice.id)
    else next.add(notice.id)
    selected.value = next
  }

  function toggleSelectAll() {
    selected.value = allSelected.value ? new Set() : new Set(rows.value.map((row) => row.id))
  }

  const deleteMessage = computed(() => {
    const count = selectedRows.value.length
    const pending = selectedRows.value.filter((row) => row.actionRequired).length
    return pending > 0
      ? `已选择${count}条，其中${pending}条是待处理提醒。删除通知不会取消对应业务，确定删除？`
      : `确定删除已选择的${count}条通知？删除后不可恢复。`
  })

  // Answers whether everything went; a failure keeps manage mode and the selection, and
  // the reload the revision brings drops what the slices before it deleted.
  async function deleteSelected() {
    const ids = selectedRows.value.map((row) => row.id)
    if (!ids.length || deleting.value) return false
    deleting.value = true
    try {
      await repository.deleteBatch(ids)
      deleting.value = false
      setManaging(false)
      toast.success(`已删除${ids.length}条通知`)
      return true
    } catch {
      toast.error(PlatformNoticeText.deleteFailed)
      return false
    } finally {
      deleting.value = false
      bump()
    }
  }

  // ---- a card ----

  function press(notice) {
    if (managing.value) return toggleSelected(notice)
    if (!notice.read) rows.value = rows.value.map((row) => (row.id === notice.id ? { ...row, read: true } : row))
    return openTarget(notice)
  }

  const showsEnd = computed(() => paged.finished.value && rows.value.length > NOTICE_PAGE_SIZE)

  return {
    rows,
    total: paged.total,
    loadingMore: computed(() => paged.loading.value && !loading.value),
    finished: paged.finished,
    showsEnd,
    domain,
    unreadOnly,
    unreadTotal,
    domainTotals,
    domainSum,
    showTabs,
    loading,
    loaded,
    error,
    markingAll,
    managing,
    selected,
    selectedRows,
    allSelected,
    deleting,
    deleteMessage,
    load,
    loadMore,
    onScroll,
    chooseDomain,
    toggleUnread,
    markAllRead,
    setManaging,
    toggleSelected,
    toggleSelectAll,
    deleteSelected,
    press,
  }
}
