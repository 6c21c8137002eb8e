// The follows panel: the following and followers lists in pages of 20, the local filter,
// the followers new when the tab opened (kept on top until the next reload), and the
// follow button's action, one at a time.
import { computed, ref, shallowRef } from 'vue'
import { CONTACT_REFRESH_REQUESTED_EVENT, raisePageEvent } from '../../../app/events.js'
import { toast } from '../../../app/ui/toast.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { conversationsRepository } from '../../conversations/index.js'
import { newFollowers } from '../stores/newFollowers.js'

export const FOLLOWS_PAGE_SIZE = 20
export const FOLLOW_REFRESH_DELAY_MS = 80

export const displayName = (row) => row.remark || row.nickname || row.username || row.imUserId

// Rows matching the filter over display name, nickname, remark, user name and chat id.
export function filterRows(rows, keyword) {
  const word = String(keyword ?? '')
    .trim()
    .toLowerCase()
  if (!word) return rows
  return rows.filter((row) =>
    [displayName(row), row.nickname, row.remark, row.username, row.imUserId].some((value) =>
      String(value ?? '')
        .toLowerCase()
        .includes(word),
    ),
  )
}

export function useFollowsPanel({ repository = conversationsRepository, followers = newFollowers } = {}) {
  const tab = ref('following')
  const keyword = ref('')
  const fresh = shallowRef(new Set())
  const busy = ref('')
  const confirming = shallowRef(null)
  const paged = usePagedList({
    loadPage: (pageNum, pageSize) => repository.page(tab.value, pageNum, pageSize),
    pageSize: FOLLOWS_PAGE_SIZE,
    rowKey: (row) => row.userId,
  })
  const failed = (error) => toast.error(error?.message || '加载失败')

  const shown = computed(() => {
    const rows = filterRows(paged.rows.value, keyword.value)
    if (tab.value !== 'followers' || !fresh.value.size) return { fresh: [], rest: rows }
    return { fresh: rows.filter((row) => fresh.value.has(row.imUserId)), rest: rows.filter((row) => !fresh.value.has(row.imUserId)) }
  })

  function reload() {
    return paged.reload().catch(failed)
  }
  function open(next) {
    tab.value = next
    // The followers new at this moment go on top; the badge clears.
    fresh.value = next === 'followers' ? new Set(followers.markSeen()) : new Set()
    return reload()
  }
  // "刷新": the followers that were new when the tab opened are no longer set apart.
  function refresh() {
    fresh.value = new Set()
    return reload()
  }
  const loadMore = () => paged.loadMore().catch(() => toast.error('加载失败'))

  const replaceRow = (record) => {
    paged.rows.value = paged.rows.value.map((row) => (row.userId === record.userId ? { ...row, ...record } : row))
  }

  async function act(row, run, success) {
    if (busy.value) return
    busy.value = row.userId
    try {
      const record = await run(row.userId)
      if (record) replaceRow(record)
      toast.success(success)
      raisePageEvent(CONTACT_REFRESH_REQUESTED_EVENT, { scopes: ['friends'], delay: FOLLOW_REFRESH_DELAY_MS })
      return true
    } catch (error) {
      toast.error(error?.message || '操作失败')
      return false
    } finally {
      busy.value = ''
    }
  }

  function press(row) {
    if (row.following) confirming.value = row
    else act(row, (id) => repository.follow(id), '已关注')
  }
  async function confirmUnfollow() {
    const row = confirming.value
    if (!row) return
    const done = await act(row, (id) => repository.unfollow(id), '已取消关注')
    confirming.value = null
    if (done && tab.value === 'following') {
      paged.rows.value = paged.rows.value.filter((entry) => entry.userId !== row.userId)
      paged.total.value = Math.max(0, paged.total.value - 1)
    }
  }

  return { tab, keyword, shown, busy, confirming, paged, open, refresh, loadMore, press, confirmUnfollow }
}
