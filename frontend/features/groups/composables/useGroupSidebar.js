// The group sidebar's data: the chat profile and the server's detail (full notice and
// introduction, invite link), members page by page, and the member search (cloud, or the
// loaded members filtered when the service has it off). Every load carries a counter;
// only the newest answer counts. `deps`: { chat, repository, remarkOf, toast }.
import { computed, ref, shallowRef } from 'vue'
import { filterMembers, memberDisplayName, orderMembers, shownGroupText } from '../groupRules.js'

export const MEMBER_PAGE = 100
export const SEARCH_DELAY_MS = 220

export function useGroupSidebar(deps) {
  const groupId = ref('')
  const profile = shallowRef(null)
  const detail = shallowRef(null)
  const members = shallowRef([])
  const membersState = ref('idle') // idle | loading | more | done
  let nextSeq = '0'
  let finished = false
  let loadedIds = new Set()
  let loadGeneration = 0

  const searchOpen = ref(false)
  const keyword = ref('')
  const searching = ref(false)
  const results = shallowRef([])
  const resultCursor = ref('')
  const resultFinished = ref(true)
  const resultTotal = ref(0)
  const localReason = ref('') // set while the loaded members are filtered locally
  let searchGeneration = 0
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
    members.value = []
    loadedIds = new Set()
    nextSeq = '0'
    finished = false
    membersState.value = 'loading'
    const [nextProfile, nextDetail] = await Promise.all([deps.chat.getGroupProfile(id), deps.repository.detail(id).catch(() => null)])
    if (mine !== loadGeneration) return
    profile.value = nextProfile
    detail.value = nextDetail
    await loadMore(mine)
    if (searchOpen.value && keyword.value.trim()) runSearch()
  }

  async function loadMore(mine = loadGeneration) {
    if (finished || (membersState.value === 'more' && mine === loadGeneration)) return
    membersState.value = members.value.length ? 'more' : 'loading'
    const page = await deps.chat.getGroupMemberList(groupId.value, MEMBER_PAGE, /^\d+$/.test(nextSeq) ? Number(nextSeq) : nextSeq)
    if (mine !== loadGeneration) return
    const fresh = page.list.filter((member) => !loadedIds.has(member.userID) && loadedIds.add(member.userID))
    if (fresh.length) members.value = [...members.value, ...fresh]
    nextSeq = page.nextSeq
    finished = page.finished || !page.list.length
    membersState.value = finished ? 'done' : 'idle'
  }

  function typed() {
    clearTimeout(searchTimer)
    searchGeneration += 1
    results.value = []
    resultTotal.value = 0
    if (!keyword.value.trim()) {
      searching.value = false
      return
    }
    searching.value = true
    searchTimer = setTimeout(runSearch, SEARCH_DELAY_MS)
  }

  async function runSearch(cursor = '') {
    const word = keyword.value.trim()
    if (!word) return
    const mine = cursor ? searchGeneration : ++searchGeneration
    searching.value = true
    const answer = await deps.chat.searchCloudGroupMembers(groupId.value, word, MEMBER_PAGE, cursor)
    if (mine !== searchGeneration) return
    searching.value = false
    if (!answer.cloudEnabled || (answer.unavailableReason && !answer.list.length)) {
      localReason.value = answer.unavailableReason || '成员搜索失败，已切换为本地筛选'
      return
    }
    localReason.value = ''
    const known = new Set(cursor ? results.value.map((member) => member.userID) : [])
    results.value = [...(cursor ? results.value : []), ...answer.list.filter((member) => !known.has(member.userID))]
    resultCursor.value = answer.nextCursor
    resultFinished.value = answer.finished
    resultTotal.value = answer.totalCount
  }

  function nearEnd() {
    if (searchOpen.value && keyword.value.trim()) {
      if (!localReason.value && !searching.value && !resultFinished.value && resultCursor.value) runSearch(resultCursor.value)
      return
    }
    loadMore()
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
