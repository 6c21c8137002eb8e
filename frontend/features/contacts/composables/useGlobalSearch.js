/*
 * The global search: each scope in view searches 320 ms after the keyword changes, every
 * answer checked against the generation it was asked in. Users by id, joined groups by
 * name or member (and a group number), chat messages through the cloud search (checked
 * here, merged, newest first), providers through the market's page, a user's moments,
 * the keyword history per scope and account.
 */
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { OPEN_DETAIL_SHEET_EVENT, OPEN_ME_EVENT, raisePageEvent } from '../../../app/events.js'
import { StorageKeys, storage } from '../../../app/storage.js'
import { imService } from '../../../session/chat/imService.js'
import { isolatedList } from '../../../shared/format/isolate.js'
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

const fresh = () => ({ loading: false, error: '', items: [], reason: '', cursor: '', finished: true, more: false })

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
  const sections = reactive({ masters: fresh(), users: fresh(), groups: fresh(), messages: fresh(), community: { ...fresh(), page: 0 } })
  let generation = 0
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

  async function searchMessages(word, mine, { more = false } = {}) {
    const section = sections.messages
    const [answer, joined] = await Promise.all([
      chat.searchCloudMessages(word, { conversationID: conversationId, count: 20, cursor: more ? section.cursor : '' }),
      more ? null : chat.getGroupList().catch(() => null),
    ])
    if (mine !== generation) return
    if (Array.isArray(joined)) groupNames.value = new Map(joined.filter((group) => group.name).map((group) => [group.groupID, group.name]))
    if (!answer.cloudEnabled) {
      section.reason = answer.unavailableReason || '聊天记录云端搜索不可用'
      section.items = []
      return
    }
    if (answer.unavailableReason) throw new Error(answer.unavailableReason)
    let merged = mergeHits(hits, answer.list, word)
    section.items = merged
    section.cursor = answer.nextCursor
    section.finished = answer.finished
    // Conversations that only report a count are asked one by one.
    if (!conversationMode) {
      for (const result of answer.list.filter((entry) => !entry.messageList?.length && entry.messageCount > 0)) {
        await pause(PER_CONVERSATION_PAUSE_MS)
        if (mine !== generation) return
        const one = await chat
          .searchCloudMessages(word, { conversationID: result.conversationID, count: Math.min(20, Math.max(1, result.messageCount)) })
          .catch(() => null)
        if (mine !== generation) return
        if (one?.cloudEnabled) merged = mergeHits(hits, one.list, word)
        section.items = merged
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
  async function searchCommunity(word, mine, { more = false } = {}) {
    const section = sections.community
    const pageNum = more ? section.page + 1 : 1
    const page = await community.search({ userId: word, pageNum, pageSize: COMMUNITY_PAGE_SIZE })
    if (mine !== generation) return
    const kept = more ? section.items : []
    const seen = new Set(kept.map((row) => row.id))
    section.items = [...kept, ...page.rows.filter((row) => !seen.has(row.id) && seen.add(row.id))]
    section.page = pageNum
    section.finished = page.rows.length < COMMUNITY_PAGE_SIZE || section.items.length >= page.total
  }

  const RUNNERS = { masters: searchMasters, users: searchUsers, groups: searchGroups, messages: searchMessages, community: searchCommunity }

  function run(which = inView()) {
    const word = keyword.value.trim()
    const mine = ++generation
    hits = new Map()
    for (const name of ['masters', 'users', 'groups', 'messages', 'community']) Object.assign(sections[name], fresh())
    if (!word) return Promise.resolve()
    return Promise.all(
      which.map(async (name) => {
        const section = sections[name]
        section.loading = true
        try {
          await RUNNERS[name](word, mine)
        } catch (error) {
          if (mine === generation) section.error = error?.message || SCOPES[name].failure
        } finally {
          if (mine === generation) section.loading = false
        }
      }),
    )
  }
  async function retry(name) {
    const word = keyword.value.trim()
    const mine = generation
    const section = sections[name]
    Object.assign(section, fresh(), { loading: true })
    try {
      await RUNNERS[name](word, mine)
    } catch (error) {
      if (mine === generation) section.error = error?.message || SCOPES[name].failure
    } finally {
      if (mine === generation) section.loading = false
    }
  }
  async function loadMoreMessages() {
    const section = sections.messages
    if (section.more || section.finished) return
    section.more = true
    const mine = generation
    try {
      await searchMessages(keyword.value.trim(), mine, { more: true })
    } catch {
      section.error = '加载更多失败'
    } finally {
      if (mine === generation) section.more = false
    }
  }

  async function loadMoreCommunity() {
    const section = sections.community
    if (section.more || section.finished) return
    section.more = true
    const mine = generation
    try {
      await searchCommunity(keyword.value.trim(), mine, { more: true })
    } catch (error) {
      section.error = error?.message || SCOPES.community.failure
    } finally {
      if (mine === generation) section.more = false
    }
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
    loadMoreMessages,
    loadMoreCommunity,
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
