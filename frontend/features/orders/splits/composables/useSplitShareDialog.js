// The conversations a split part can be shared to: one-to-one chats with a user id from
// the first five pages of a hundred, newest first, searched by title and user id.
import { computed, ref, shallowRef } from 'vue'
import { httpUrl } from '../../../../api/envelope.js'
import { usePagedList } from '../../../../shared/composables/usePagedList.js'

export const SHARE_PAGE_SIZE = 100
export const SHARE_PAGE_LIMIT = 5

export const ShareDialogText = Object.freeze({
  subtitle: '选择一位大神的单聊，对方会在私聊收到分份卡片',
  search: '搜索会话',
  loading: '正在加载会话',
  empty: '暂无单聊会话',
  noMatch: '没有匹配的会话',
  failed: '暂时无法加载会话',
})

const candidateOf = (conversation) => ({
  id: conversation.id,
  userId: conversation.userId,
  title: conversation.title || conversation.userId,
  avatar: httpUrl(conversation.avatar),
  sortTimeMs: conversation.sortTimeMs ?? 0,
  haystack: `${conversation.title ?? ''}\n${conversation.userId}`.toLowerCase(),
})

// One-to-one conversations with a user id, each user once, newest first.
export function shareCandidates(conversations) {
  const seen = new Set()
  const rows = []
  for (const conversation of conversations) {
    if (conversation?.kind !== 'c2c' || !conversation.userId || seen.has(conversation.userId)) continue
    seen.add(conversation.userId)
    rows.push(candidateOf(conversation))
  }
  return rows.sort((a, b) => b.sortTimeMs - a.sortTimeMs)
}

const needleOf = (query) =>
  String(query ?? '')
    .trim()
    .toLowerCase()

export function filterCandidates(rows, query) {
  const needle = needleOf(query)
  return needle ? rows.filter((row) => row.haystack.includes(needle)) : rows
}

// Filtering as the user types: a query that only grows searches the last answer instead of
// every conversation, over the keys made once when the list loaded.
export function createCandidateFilter() {
  let last = { rows: null, needle: '', shown: null }
  return (rows, query) => {
    const needle = needleOf(query)
    const narrower = last.rows === rows && last.needle !== '' && needle.startsWith(last.needle)
    const shown = needle ? (narrower ? last.shown : rows).filter((row) => row.haystack.includes(needle)) : rows
    last = { rows, needle, shown }
    return shown
  }
}

/**
 * listPage(cursor, count): the chat service's conversation page
 * ({ ok, list, nextCursor, finished }).
 */
export function useSplitShareDialog({ listPage }) {
  const rows = shallowRef([])
  const error = ref('')
  const query = ref('')
  // A failed read throws, so that the pages read before it stay.
  const pages = usePagedList({
    cursor: true,
    pageSize: SHARE_PAGE_SIZE,
    loadPage: async (cursor, count) => {
      const answer = await listPage(cursor, count)
      if (!answer?.ok) throw new Error(ShareDialogText.failed)
      return { rows: answer.list ?? [], nextCursor: answer.nextCursor, finished: answer.finished }
    },
  })
  // Through all the pages gathered, not only while one is on its way.
  const loading = ref(false)
  let generation = 0

  const filter = createCandidateFilter()
  const shown = computed(() => filter(rows.value, query.value))

  async function load() {
    const mine = ++generation
    loading.value = true
    error.value = ''
    query.value = ''
    let read = 0
    try {
      if (await pages.reload().catch(() => false)) read = 1
      while (read && read < SHARE_PAGE_LIMIT && !pages.finished.value && (await pages.loadMore().catch(() => false))) read += 1
      if (mine !== generation) return
      rows.value = shareCandidates(pages.rows.value)
      if (!read) error.value = ShareDialogText.failed
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  // A closed dialog drops its answers still on the way.
  function reset() {
    generation += 1
    pages.reset()
    loading.value = false
    rows.value = []
    query.value = ''
  }

  return { rows, shown, loading, error, query, load, reset }
}
