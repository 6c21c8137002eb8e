/*
 * The global search: each scope in view searches 320 ms after the keyword changes, every
 * answer checked against the generation it was asked in. Users by id, joined groups by
 * name or member (and a group number), chat messages through the cloud search (checked
 * here, merged, newest first), providers through the market's page, a user's moments,
 * the keyword history per scope and account. Messages and moments page on through the
 * paged list, which drops a page a new search or a retry replaced.
 */
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { OPEN_DETAIL_SHEET_EVENT, OPEN_ME_EVENT, raisePageEvent } from '../../../app/events.js'
import { StorageKeys, storage } from '../../../app/storage.js'
import { imService } from '../../../session/chat/imService.js'
import { isolatedList } from '../../../shared/format/isolate.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import { appFeatureEntitlementService } from '../../../session/featureEntitlements.js'
import { communityRepository } from '../../community/index.js'
import { groupNoOfInput, groupsRepository } from '../../groups/index.js'
import { providerRepository } from '../../market/index.js'
import { contactsRepository } from '../contactsRepository.js'
import { mergeHits } from '../messageHits.js'
import { addKeyword, readSearchHistory, searchHistoryKey, writeSearchHistory } from '../searchHistory.js'

export const SEARCH_DELAY_MS = 320

// A group row's second line: its number, the members whose names matched, or that it is joined.
export const groupRowLine = (group) =>
  group.kind === 'number' ? `群号 ${group.groupNo}` : group.members.length ? `群成员：${isolatedList(group.members)}` : '已加入群聊'
export const HISTORY_IDLE_MS = 2000
export const PER_CONVERSATION_PAUSE_MS = 520
export const ALL_SCOPE_LIMIT = 5
export const SCOPE_LIMIT = 100
const GROUP_NUMBER = /^[0-9]{4,16}$/

export const SCOPES = Object.freeze({
  all: { label: '综合', title: '搜索', placeholder: '找大神、群聊、聊天记录，或输入用户 ID' },
  masters: { label: '大神', title: '搜索大神', placeholder: '大神昵称、编号或用户 ID', failure: '大神搜索失败' },
  users: { label: '用户', title: '搜索用户', placeholder: '输入对方的用户 ID', failure: '用户搜索失败' },
  groups: { label: '群聊', title: '搜索群聊', placeholder: '群名、群成员昵称或群号', failure: '群聊搜索失败' },
  messages: { label: '聊天记录', title: '搜索聊天记录', placeholder: '输入关键词，搜索聊天记录', failure: '聊天记录搜索失败' },
  community: { label: '社区内容', title: '搜索社区', placeholder: '输入用户 ID，看看 TA 发的动态', failure: '社区内容搜索失败' },
})
export const COMMUNITY_PAGE_SIZE = 20
export const MASTERS_PAGE_SIZE = 20
export const MESSAGES_PAGE_SIZE = 20

const fresh = () => ({ loading: false, error: '', items: [], reason: '', finished: true, more: false })

export function useGlobalSearch({
  scope: initialScope = 'all',
  conversationId = '',
  users = contactsRepository,
  groups = groupsRepository,
  chat = imService,
  community = communityRepository,
  providers = providerRepository,
  messageSearch = () => appFeatureEntitlementService.messageSearchEnabled,
  store = storage,
  raise = raisePageEvent,
  later = (fn, ms) => setTimeout(fn, ms),
  cancel = (id) => clearTimeout(id),
} = {}) {
  const conversationMode = !!conversationId
  const scopes = computed(() =>
    conversationMode ? ['messages'] : ['all', 'masters', 'users', 'groups', ...(messageSearch() ? ['messages'] : []), 'community'],
  )
  const scope = ref(conversationMode ? 'messages' : scopes.value.includes(initialScope) ? initialScope : 'all')
  const keyword = ref('')
  const sections = reactive({ masters: fresh(), users: fresh(), groups: fresh(), messages: fresh(), community: fresh() })
  let generation = 0
  // The keyword the paged scopes were last asked for.
  let asked = ''
  let searchTimer = null
  let historyTimer = null
  let hits = new Map()

  // ---- history ----
  const historyKey = () => searchHistoryKey(scope.value, (store.get(StorageKeys.activeUserId) ?? '').trim() || 'guest')
  const history = ref([])
  const loadHistory = () => (history.value = conversationMode ? [] : readSearchHistory(historyKey(), store))
  loadHistory()
  function remember(word = keyword.value) {
    if (conversationMode || !String(word).trim()) return
    history.value = addKeyword(history.value, word)
    writeSearchHistory(historyKey(), history.value, store)
  }
  function forget(word) {
    history.value = history.value.filter((entry) => entry !== word)
    writeSearchHistory(historyKey(), history.value, store)
  }
  function clearHistory() {
    history.value = []
    writeSearchHistory(historyKey(), [], store)
  }

  const inView = () => (scope.value === 'all' ? ['masters', 'users', 'groups', ...(messageSearch() ? ['messages'] : [])] : [scope.value])
  const limit = () => (scope.value === 'all' ? ALL_SCOPE_LIMIT : SCOPE_LIMIT)

  // ---- the scopes ----

  async function searchUsers(word, mine) {
    const found = await users.searchUser(word)
    if (mine === generation) sections.users.items = found ? [found] : []
  }

  async function searchGroups(word, mine) {
    const joined = (await chat.getGroupList().catch(() => [])) ?? []
    const joinedIds = new Set(joined.map((group) => group.groupID))
    const lower = word.toLowerCase()
    let named
    const cloud = await chat.searchCloudGroups(word).catch(() => null)
    if (cloud?.cloudEnabled && !cloud.unavailableReason) named = cloud.list.filter((group) => joinedIds.has(group.groupID))
    else named = joined.filter((group) => (group.name || '').toLowerCase().includes(lower))
    const members = (await chat.searchJoinedGroupMembers([...joinedIds], word).catch(() => ({}))) ?? {}
    if (mine !== generation) return
    const byId = new Map(joined.map((group) => [group.groupID, group]))
    const rows = new Map()
    for (const group of named)
      rows.set(group.groupID, { kind: 'joined', groupID: group.groupID, name: group.name || byId.get(group.groupID)?.name || group.groupID, members: [] })
    for (const [groupID, names] of Object.entries(members)) {
      const row = rows.get(groupID) ?? { kind: 'joined', groupID, name: byId.get(groupID)?.name || groupID, members: [] }
      row.members = names
      rows.set(groupID, row)
    }
    const collator = new Intl.Collator('zh-Hans-CN', { sensitivity: 'base', numeric: true })
    const listed = [...rows.values()].sort((a, b) => Number(a.members.length > 0) - Number(b.members.length > 0) || collator.compare(a.name, b.name))
    // A group number (or an invite link to one) is looked up too.
    const number = groupNoOfInput(word)
    if (GROUP_NUMBER.test(number)) {
      try {
        const record = await groups.resolve(number)
        if (mine !== generation) return
        if (record && !rows.has(record.imGroupId))
          listed.unshift({
            kind: 'number',
            groupID: record.imGroupId,
            groupNo: record.groupNo,
            name: record.groupName || '群聊',
            joined: joinedIds.has(record.imGroupId),
            record,
          })
      } catch (error) {
        if (!String(error?.message ?? '').includes('群不存在')) throw error
      }
    }
    if (mine === generation) sections.groups.items = listed
  }

  const pause = (ms) => new Promise((resolve) => later(resolve, ms))

  // The names of the joined groups, for group hits in the message search.
  const groupNames = shallowRef(new Map())
  const groupName = (groupId) => groupNames.value.get(groupId) ?? ''

  // Cloud message search, a cursor page at a time; each page's results merge into the hits
  // so far. With the cloud search off the answer carries the reason instead.
  const messagePages = usePagedList({
    cursor: true,
    pageSize: MESSAGES_PAGE_SIZE,
    loadPage: async (cursor, count) => {
      const [answer, joined] = await Promise.all([
        chat.searchCloudMessages(asked, { conversationID: conversationId, count, cursor }),
        cursor ? null : chat.getGroupList().catch(() => null),
      ])
      if (!answer.cloudEnabled) return { rows: [], finished: true, joined, reason: answer.unavailableReason || '聊天记录云端搜索不可用' }
      if (answer.unavailableReason) throw new Error(answer.unavailableReason)
      return { rows: answer.list, nextCursor: answer.nextCursor, finished: answer.finished, joined }
    },
    applyPage: (page) => {
      sections.messages.items = mergeHits(hits, page.rows, asked)
    },
  })

  async function searchMessages(word, mine, { more = false } = {}) {
    const section = sections.messages
    if (!(await (more ? messagePages.loadMore() : messagePages.reload())) || mine !== generation) return
    const { rows: list, joined, reason } = messagePages.lastPage.value
    if (Array.isArray(joined)) groupNames.value = new Map(joined.filter((group) => group.name).map((group) => [group.groupID, group.name]))
    section.reason = reason ?? ''
    section.finished = messagePages.finished.value
    // Conversations that only report a count are asked one by one.
    if (!conversationMode) {
      for (const result of list.filter((entry) => !entry.messageList?.length && entry.messageCount > 0)) {
        await pause(PER_CONVERSATION_PAUSE_MS)
        if (mine !== generation) return
        const one = await chat
          .searchCloudMessages(word, { conversationID: result.conversationID, count: Math.min(20, Math.max(1, result.messageCount)) })
          .catch(() => null)
        if (mine !== generation) return
        if (one?.cloudEnabled) section.items = mergeHits(hits, one.list, word)
      }
    }
  }

  // The market's first page for the keyword; only providers with a public id can be opened.
  async function searchMasters(word, mine) {
    const page = await providers.page({ pageNum: 1, pageSize: MASTERS_PAGE_SIZE, keyword: word })
    if (mine !== generation) return
    sections.masters.items = page.rows.filter((row) => row.publicUserId)
  }

  // One user's moments by id, page by page; a row already shown is not added again.
  const momentPages = usePagedList({
    pageSize: COMMUNITY_PAGE_SIZE,
    loadPage: (pageNum, pageSize) => community.search({ userId: asked, pageNum, pageSize }),
  })
  async function searchCommunity(word, mine, { more = false } = {}) {
    if (!(await (more ? momentPages.loadMore() : momentPages.reload())) || mine !== generation) return
    sections.community.items = momentPages.rows.value
    sections.community.finished = momentPages.finished.value
  }

  const RUNNERS = { masters: searchMasters, users: searchUsers, groups: searchGroups, messages: searchMessages, community: searchCommunity }

  // One scope's search or next page; a failure shows in its section unless a newer
  // search replaced it.
  async function runScope(name, mine, { more = false } = {}) {
    const section = sections[name]
    const busy = more ? 'more' : 'loading'
    section[busy] = true
    try {
      await RUNNERS[name](asked, mine, { more })
    } catch (error) {
      if (mine === generation) section.error = more && name === 'messages' ? '加载更多失败' : error?.message || SCOPES[name].failure
    } finally {
      if (mine === generation) section[busy] = false
    }
  }

  function run(which = inView()) {
    const mine = ++generation
    asked = keyword.value.trim()
    hits = new Map()
    messagePages.reset()
    momentPages.reset()
    for (const name of ['masters', 'users', 'groups', 'messages', 'community']) Object.assign(sections[name], fresh())
    if (!asked) return Promise.resolve()
    return Promise.all(which.map((name) => runScope(name, mine)))
  }
  function retry(name) {
    Object.assign(sections[name], fresh())
    return runScope(name, generation)
  }
  // The next page of a paged scope (messages, community).
  function loadMore(name) {
    const section = sections[name]
    if (section.more || section.finished) return Promise.resolve()
    return runScope(name, generation, { more: true })
  }

  watch(keyword, () => {
    if (searchTimer !== null) cancel(searchTimer)
    if (historyTimer !== null) cancel(historyTimer)
    searchTimer = later(() => {
      searchTimer = null
      run()
    }, SEARCH_DELAY_MS)
    historyTimer = later(() => {
      historyTimer = null
      remember()
    }, HISTORY_IDLE_MS)
  })
  watch(scope, () => {
    loadHistory()
    run()
  })

  function stop() {
    generation += 1
    if (searchTimer !== null) cancel(searchTimer)
    if (historyTimer !== null) cancel(historyTimer)
  }

  // A provider or a moment opens its detail sheet; the keyword is remembered.
  function openProvider(provider) {
    remember()
    raise(OPEN_DETAIL_SHEET_EVENT, { kind: 'provider', publicUserId: provider.publicUserId })
  }
  function openMoment(moment) {
    remember()
    raise(OPEN_DETAIL_SHEET_EVENT, { kind: 'moment', momentId: moment.id })
  }

  // A user row: one's own opens the "me" section (true: the search closes), another's its
  // profile card (`openCard`).
  function openUser(user, openCard) {
    remember()
    if (user.isSelf) {
      raise(OPEN_ME_EVENT)
      return true
    }
    openCard()
    return false
  }

  const shown = (name) => sections[name].items.slice(0, limit())
  const nothing = computed(() => inView().every((name) => !sections[name].loading && !sections[name].error && !sections[name].items.length))

  return {
    scopes,
    scope,
    keyword,
    sections,
    history,
    remember,
    forget,
    clearHistory,
    run,
    retry,
    loadMore,
    openProvider,
    openMoment,
    openUser,
    groupName,
    shown,
    nothing,
    stop,
    conversationMode,
  }
}
