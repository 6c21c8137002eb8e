/*
 * The interaction notice pane's behaviour: pages of likes and comments, unread among the
 * loaded ones, manage mode that marks chosen unread notices read, and a press that marks
 * one read and opens its moment. Each change read on the server is told through
 * `changed()` so the workspace reads the community's unread total again.
 */
import { computed, ref, shallowRef } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { NEAR_END_PX, NOTICE_PAGE_SIZE } from './usePlatformNotices.js'

export const CommunityNoticeText = Object.freeze({
  loadFailed: '互动通知加载失败',
  moreFailed: '加载更多通知失败',
  markFailed: '标记已读失败',
})

/**
 * deps: repository (notices(pageNum, pageSize), markNoticeRead(id), markNoticesRead(ids)),
 * openMoment(momentId), changed(), toast ({ success, error }).
 */
export function useCommunityNotices({ repository, openMoment, changed, toast }) {
  const paged = usePagedList({ pageSize: NOTICE_PAGE_SIZE, nearEndPx: NEAR_END_PX, loadPage: (pageNum, pageSize) => repository.notices(pageNum, pageSize) })
  const rows = paged.rows
  const loading = ref(false)
  const error = ref('')

  async function load() {
    if (loading.value) return
    loading.value = true
    try {
      await paged.reload()
      error.value = ''
    } catch (failure) {
      error.value = errorMessage(failure, CommunityNoticeText.loadFailed)
    } finally {
      loading.value = false
    }
  }

  function loadMore() {
    if (loading.value || error.value) return Promise.resolve(false)
    return paged.loadMore().catch(() => {
      toast.error(CommunityNoticeText.moreFailed)
      return false
    })
  }

  function onScroll(event) {
    const list = event.target
    if (list.scrollHeight - list.scrollTop - list.clientHeight <= NEAR_END_PX) loadMore()
  }

  const unreadRows = computed(() => rows.value.filter((row) => !row.read))
  const markRead = (ids) => {
    const read = new Set(ids)
    rows.value = rows.value.map((row) => (read.has(row.id) && !row.read ? { ...row, read: true } : row))
  }

  // ---- manage mode: only unread notices may be chosen ----

  const managing = ref(false)
  const selected = shallowRef(new Set())
  const busy = ref(false)
  const allSelected = computed(() => unreadRows.value.length > 0 && unreadRows.value.every((row) => selected.value.has(row.id)))

  function setManaging(on) {
    if (!on && busy.value) return
    managing.value = on
    selected.value = new Set()
  }

  function toggleSelected(notice) {
    if (notice.read) return
    const next = new Set(selected.value)
    if (next.has(notice.id)) next.delete(notice.id)
    else next.add(notice.id)
    selected.value = next
  }

  function toggleSelectAll() {
    selected.value = allSelected.value ? new Set() : new Set(unreadRows.value.map((row) => row.id))
  }

  async function markSelectedRead() {
    const ids = unreadRows.value.filter((row) => selected.value.has(row.id)).map((row) => row.id)
    if (!ids.length || busy.value) return
    busy.value = true
    try {
      await repository.markNoticesRead(ids)
      markRead(ids)
      busy.value = false
      setManaging(false)
      toast.success(`已标记 ${ids.length} 条为已读`)
      changed()
    } catch (failure) {
      toast.error(errorMessage(failure, CommunityNoticeText.markFailed))
    } finally {
      busy.value = false
    }
  }

  // ---- a card ----

  async function press(notice) {
    if (managing.value) return toggleSelected(notice)
    if (!notice.read) {
      try {
        await repository.markNoticeRead(notice.id)
        markRead([notice.id])
        changed()
      } catch (failure) {
        toast.error(errorMessage(failure, CommunityNoticeText.markFailed))
      }
    }
    if (notice.momentsId) openMoment(notice.momentsId)
  }

  return {
    rows,
    unreadRows,
    loading,
    loadingMore: computed(() => paged.loading.value && !loading.value),
    error,
    managing,
    selected,
    allSelected,
    busy,
    load,
    loadMore,
    onScroll,
    setManaging,
    toggleSelected,
    toggleSelectAll,
    markSelectedRead,
    press,
  }
}
