// The group sidebar's data: the chat profile and the server's detail (full notice and
// introduction, invite link), members page by page, and the member search (cloud, or the
// loaded members filtered when the service has it off). Both lists page by the chat
// service's cursor; only the newest answer counts. `deps`: { chat, repository, remarkOf, toast }.
import { computed, ref, shallowRef } from 'vue'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { filterMembers, memberDisplayName, orderMembers, shownGroupText } from '../groupRules.js'

export const MEMBER_PAGE = 100
export const SEARCH_DELAY_MS = 220

const byUser = (member) => member.userID

export function useGroupSidebar(deps) {
  const groupId = ref('')
  const profile = shallowRef(null)
  const detail = shallowRef(null)
  let loadGeneration = 0
  // The member pages start at sequence 0; a numeric sequence goes to the service as a number.
  const memberPages = usePagedList({
    cursor: true,
    pageSize: MEMBER_PAGE,
    rowKey: byUser,
    loadPage: async (cursor, count) => {
      const seq = cursor || '0'
      const page = await deps.chat.getGroupMemberList(groupId.value, count, /^\d+$/.test(seq) ? Number(seq) : seq)
      return { rows: page.list, nextCursor: page.nextSeq, finished: page.finished }
    },
  })
  const members = memberPages.rows
  // The profile is on its way before the first page is asked for.
  const starting = ref(false)
  const membersState = computed(() => {
    if (starting.value || (memberPages.loading.value && !memberPages.loadingMore.value)) return 'loading'
    if (memberPages.loadingMore.value) return 'more'
    return memberPages.finished.value ? 'done' : 'idle'
  })

  const searchOpen = ref(false)
  const keyword = ref('')
  const localReason = ref('') // set while the loaded members are filtered locally
  // A search whose service is off answers the reason instead of members.
  const searchPages = usePagedList({
    cursor: true,
    pageSize: MEMBER_PAGE,
    rowKey: byUser,
    loadPage: async (cursor, count) => {
      const answer = await deps.chat.searchCloudGroupMembers(groupId.value, keyword.value.trim(), count, cursor)
      if (!answer.cloudEnabled || (answer.unavailableReason && !answer.list.length))
        return { rows: [], finished: true, local: answer.unavailableReason || '成员搜索失败，已切换为本地筛选' }
      return { rows: answer.list, nextCursor: answer.nextCursor, finished: answer.finished, total: answer.totalCount }
    },
  })
  const results = searchPages.rows
  const resultFinished = searchPages.finished
  const resultTotal = searchPages.total
  // A keyword waits SEARCH_DELAY_MS before it is searched.
  const waiting = ref(false)
  const searching = computed(() => waiting.value || searchPages.loading.value)
  let searchTimer = null

  const nameOf = (member) => memberDisplayName(member, deps.remarkOf(member.userID))
  // Each page is placed into the order already worked out; see orderMembers.
  let order = null
  const sortedMembers = computed(() => {
    order = orderMembers(members.value, nameOf, order)
    return order.list
  })
  const notice = computed(() => shownGroupText(profile.value?.notice, detail.value?.notification))
  const introduction = computed(() => shownGroupText(profile.value?.introduction, detail.value?.introduction))
  const shownList = computed(() => {
    if (!searchOpen.value || !keyword.value.trim()) return sortedMembers.value
    if (localReason.value) return filterMembers(sortedMembers.value, keyword.value, nameOf)
    return results.value
  })

  async function load(id) {
    const mine = ++loadGeneration
    groupId.value = id
    memberPages.reset()
    starting.value = true
    try {
      const [nextProfile, nextDetail] = await Promise.all([deps.chat.getGroupProfile(id), deps.repository.detail(id).catch(() => null)])
      if (mine !== loadGeneration) return
      profile.value = nextProfile
      detail.value = nextDetail
    } finally {
      if (mine === loadGeneration) starting.value = false
    }
    if (!(await memberPages.reload())) return
    if (searchOpen.value && keyword.value.trim()) runSearch()
  }

  const loadMore = () => (starting.value ? Promise.resolve(false) : memberPages.loadMore())

  function typed() {
    clearTimeout(searchTimer)
    searchPages.reset()
    waiting.value = !!keyword.value.trim()
    if (waiting.value) searchTimer = setTimeout(() => runSearch().catch(() => {}), SEARCH_DELAY_MS)
  }

  async function runSearch(more = false) {
    waiting.value = false
    if (!keyword.value.trim()) return
    if (await (more ? searchPages.loadMore() : searchPages.reload())) localReason.value = searchPages.lastPage.value.local ?? ''
  }

  function nearEnd() {
    if (searchOpen.value && keyword.value.trim()) {
      if (!localReason.value && !searching.value) runSearch(true).catch(() => {})
      return
    }
    loadMore().catch(() => {})
  }

  function toggleSearch() {
    searchOpen.value = !searchOpen.value
    if (!searchOpen.value) {
      keyword.value = ''
      typed()
    }
  }

  const memberCount = (conversationCount = 0) => profile.value?.memberCount || conversationCount || members.value.length

  // The foot line under the list.
  const footText = computed(() => {
    if (searchOpen.value && keyword.value.trim()) {
      if (searching.value && !results.value.length) return '正在搜索成员...'
      if (localReason.value) return shownList.value.length ? '' : '本地已加载成员中暂无匹配结果'
      if (!results.value.length) return '暂无匹配成员'
      if (searching.value) return '正在加载更多搜索结果...'
      return resultFinished.value ? `共找到 ${resultTotal.value} 位成员` : '继续向下滚动加载更多搜索结果'
    }
    if (membersState.value === 'loading') return '正在加载成员...'
    if (membersState.value === 'more') return '正在加载更多成员...'
    return membersState.value === 'done' ? '已加载全部成员' : '继续向下滚动加载更多成员'
  })

  return {
    groupId,
    profile,
    detail,
    members,
    membersState,
    sortedMembers,
    notice,
    introduction,
    searchOpen,
    keyword,
    searching,
    results,
    localReason,
    shownList,
    footText,
    nameOf,
    load,
    loadMore,
    typed,
    runSearch,
    nearEnd,
    toggleSearch,
    memberCount,
    stop: () => clearTimeout(searchTimer),
  }
}
