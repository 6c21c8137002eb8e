/*
 * The chat client's operations on groups and their members, the cloud searches, users'
 * online status and chat profiles. They are methods of ImService (installed by
 * imService.js) and follow its rules: arguments are trimmed; reading operations never
 * throw and answer an empty result; changing operations throw the Chinese text to show.
 */
import { IM_INIT_FAILED, IM_NOT_READY, normalizeSdkErrorMessage } from './errorTexts.js'
import { groupKinds } from './groupKinds.js'
import { listIn, normalizeGroups, profileRecord, replyData, statusRecord } from './imReplies.js'
import { finite, firstText, isPlainObject, nullableNumber, storedBool, text } from '../readers.js'
import { normalizeMessages } from './records/index.js'

export const GROUP_MEMBER_SEARCH_CACHE_MS = 30000
export const GROUP_MEMBER_NAME_CACHE_MS = 300000
export const GROUP_MEMBER_PAGE_SIZE = 100
export const GROUP_MEMBER_SEARCH_PAGES = 60
export const JOINED_MEMBER_SEARCH_PAGES = 10
export const JOINED_MEMBER_NAMES = 4
export const GROUP_MEMBER_PROFILE_BATCH = 50
export const USER_STATUS_BATCH = 500
export const USER_STATUS_SUBSCRIBE_BATCH = 100
export const SEARCH_PAGE_MAX = 100
export const MESSAGE_SEARCH_PAGE = 20
export const READ_MEMBERS_PAGE = 50
export const ONLINE_STATUS_TYPE = 1

const ALREADY_MEMBER = 10013
const JOIN_PENDING = 'WaitAdminApproval'
const JOIN_ALREADY = 'AlreadyInGroup'
const UNSUPPORTED_STATUS_WORDS = ['套餐包不支持', '旗舰版', 'package does not support', 'not support']
const GENDERS = { 1: 'Gender_Type_Male', 2: 'Gender_Type_Female' }

const uniqueIds = (ids) => [...new Set((Array.isArray(ids) ? ids : [ids]).map(text).filter(Boolean))]
const chunks = (list, size) => Array.from({ length: Math.ceil(list.length / size) }, (_, i) => list.slice(i * size, (i + 1) * size))
const wholeCount = (value) => {
  const number = finite(value)
  return number !== null && number > 0 ? Math.floor(number) : 0
}
// A count clamped to 1..max; the default when it is not a number.
const clampCount = (value, fallback, max = SEARCH_PAGE_MAX) => {
  const number = finite(value)
  return number === null ? fallback : Math.min(max, Math.max(1, Math.floor(number)))
}
const now = (service) => (typeof service.deps.now === 'function' ? service.deps.now() : Date.now())
const warn = (operation, args, error) => console.warn(`[imService] ${operation} failed`, args, error)

// An SDK error's code and message, wherever the reply put them.
export function sdkErrorCode(error) {
  if (!isPlainObject(error) && !(error instanceof Error)) return null
  return finite(error.code) ?? finite(error.data?.code) ?? finite(error.ErrorCode)
}
export function sdkErrorText(error) {
  if (!isPlainObject(error) && !(error instanceof Error)) return text(error)
  return text(error.message) || text(error.ErrorInfo) || text(error.data?.message)
}

export const isOnlineUserStatus = (status) => Number(status?.statusType) === ONLINE_STATUS_TYPE

// ---- records ------------------------------------------------------------------------

export function memberRecord(source) {
  if (!isPlainObject(source)) return null
  const userID = firstText(source, ['userID', 'userId'])
  if (!userID) return null
  // The end of the member's mute, seconds (or milliseconds) since the epoch.
  const mute = nullableNumber(source, ['muteTime', 'shutupTime', 'muteUntil'])
  return {
    userID,
    nick: firstText(source, ['nick', 'nickName', 'nickname']),
    nameCard: firstText(source, ['nameCard', 'cardName']),
    avatar: firstText(source, ['avatar', 'faceUrl', 'faceURL', 'avatarUrl']),
    role: firstText(source, ['role', 'memberRole']),
    muteTime: mute !== null && mute > 0 ? Math.floor(mute) : 0,
  }
}

const memberRecords = (list) => (Array.isArray(list) ? list.map(memberRecord).filter(Boolean) : [])

// `customInfo` texts merged with the key/name -> value pairs of `groupCustomField`.
function customInfoOf(profile) {
  const info = {}
  if (isPlainObject(profile.customInfo)) {
    for (const [key, value] of Object.entries(profile.customInfo)) if (key.trim() && typeof value !== 'object') info[key.trim()] = text(value)
  }
  for (const entry of Array.isArray(profile.groupCustomField) ? profile.groupCustomField : []) {
    const key = firstText(entry, ['key', 'name'])
    if (key) info[key] = text(entry.value)
  }
  return info
}

const textValues = (value) => (isPlainObject(value) ? Object.fromEntries(Object.entries(value).map(([key, item]) => [key, text(item)])) : {})

/**
 * extra: selfMember (the signed-in user's member record), groupType (from the group list),
 * groupAttributes.
 */
export function groupProfileRecord(profile, { selfMember = null, groupType = '', groupAttributes = {} } = {}) {
  if (!isPlainObject(profile)) return null
  const groupID = firstText(profile, ['groupID', 'groupId'])
  if (!groupID) return null
  const selfInfo = [profile.selfInfo, profile.selfProfile, profile.memberInfo].find(isPlainObject) ?? {}
  const muteAll = ['muteAllMembers', 'muteAll', 'isAllMuted'].map((key) => profile[key]).find((value) => value !== undefined && value !== null)
  return {
    groupID,
    name: text(profile.name) || groupID,
    avatar: firstText(profile, ['avatar', 'faceUrl', 'faceURL', 'groupAvatar', 'groupFaceUrl', 'avatarUrl']),
    groupType: firstText(profile, ['type', 'groupType']) || text(groupType),
    memberCount: wholeCount(nullableNumber(profile, ['memberCount', 'memberNum', 'groupMemberCount'])),
    role: text(selfMember?.role) || firstText(profile, ['role', 'memberRole']) || firstText(selfInfo, ['role', 'memberRole']),
    joinOption: firstText(profile, ['joinOption', 'groupAddOpt']),
    inviteOption: firstText(profile, ['inviteOption', 'approveOpt']),
    notice: firstText(profile, ['notification', 'notice']),
    introduction: text(profile.introduction),
    muteAllMembers: storedBool(muteAll),
    selfMuteTime: selfMember ? selfMember.muteTime : (memberRecord({ userID: '-', ...selfInfo })?.muteTime ?? 0),
    selfNameCard: selfMember ? selfMember.nameCard : firstText(selfInfo, ['nameCard', 'cardName']),
    customInfo: customInfoOf(profile),
    groupAttributes: textValues(groupAttributes),
  }
}

function groupSummaryRecord(entry) {
  if (!isPlainObject(entry)) return null
  const source = [entry.groupInfo, entry.groupProfile, entry.profile, entry.group].find(isPlainObject) ?? entry
  const groupID = firstText(source, ['groupID', 'groupId']) || firstText(entry, ['groupID', 'groupId'])
  if (!groupID) return null
  return {
    groupID,
    name: text(source.name),
    avatar: firstText(source, ['avatar', 'faceUrl', 'faceURL', 'groupAvatar', 'groupFaceUrl', 'avatarUrl']),
    memberCount: wholeCount(nullableNumber(source, ['memberCount', 'memberNum', 'groupMemberCount'])),
    joinOption: firstText(source, ['joinOption', 'groupAddOpt', 'addOpt']),
  }
}

const userResult = (entry) =>
  isPlainObject(entry) && text(entry.userID)
    ? {
        userID: text(entry.userID),
        nick: text(entry.nick),
        avatar: text(entry.avatar),
        gender: text(entry.gender),
        birthday: finite(entry.birthday) ?? 0,
        selfSignature: text(entry.selfSignature),
      }
    : null

const groupResult = (entry) =>
  isPlainObject(entry) && text(entry.groupID)
    ? {
        groupID: text(entry.groupID),
        name: text(entry.name),
        avatar: text(entry.avatar),
        type: text(entry.type),
        memberCount: wholeCount(nullableNumber(entry, ['memberCount', 'memberNum'])),
        introduction: firstText(entry, ['introduction', 'description']),
        ownerID: text(entry.ownerID),
      }
    : null

// The own profile's gender as a number: 2 female, 1 male, else the numeric value or 0.
export function genderNumber(value) {
  if (value === 2 || value === 'Gender_Type_Female') return 2
  if (value === 1 || value === 'Gender_Type_Male') return 1
  if (typeof value === 'string') {
    const upper = value.toUpperCase()
    if (upper.includes('FEMALE')) return 2
    if (upper.includes('MALE')) return 1
  }
  return finite(value) ?? 0
}

function ownProfileRecord(source, loginUserId) {
  if (!isPlainObject(source)) return null
  const custom = isPlainObject(source.customInfo) ? source.customInfo : {}
  return {
    userId: firstText(source, ['userID', 'userId']) || text(loginUserId),
    nick: text(source.nick),
    avatar: text(source.avatar),
    gender: genderNumber(source.gender),
    signature: firstText(source, ['selfSignature', 'signature']),
    birthday: finite(source.birthday) ?? 0,
    location: text(source.location) || firstText(custom, ['region', 'location', 'city', 'province', 'area', 'country']),
  }
}

// ---- search results -------------------------------------------------------------------

const searchResult = (fields = {}) => ({ list: [], nextCursor: '', finished: true, totalCount: 0, cloudEnabled: true, unavailableReason: '', ...fields })

const CLOUD_SEARCHES = {
  members: { method: 'searchCloudGroupMembers', feature: '群成员', failure: '群成员云端搜索失败' },
  users: { method: 'searchCloudUsers', feature: '用户', failure: '用户云端搜索失败' },
  groups: { method: 'searchCloudGroups', feature: '群组', failure: '群组云端搜索失败' },
  messages: { method: 'searchCloudMessages', feature: '消息', failure: '消息云端搜索失败' },
}

// What a failed cloud search tells the user, and whether the search itself is on.
export function cloudSearchFailure(kind, error) {
  const { feature, failure } = CLOUD_SEARCHES[kind]
  const code = sdkErrorCode(error)
  if (code === 60020) return { cloudEnabled: false, unavailableReason: `云端搜索未开通或${feature}搜索开关未开启` }
  if (code === 2998) return { cloudEnabled: false, unavailableReason: '前端未集成云端搜索模块' }
  if (code === 60018) return { cloudEnabled: true, unavailableReason: '搜索请求过于频繁，请稍后重试' }
  return { cloudEnabled: true, unavailableReason: sdkErrorText(error) || failure }
}

// ---- per-instance caches ------------------------------------------------------------

const caches = new WeakMap()
function cachesOf(service) {
  let entry = caches.get(service)
  if (!entry) {
    entry = { memberSearch: new Map(), memberNames: new Map(), cloudMemberSearchUnavailable: false }
    caches.set(service, entry)
  }
  return entry
}
// Members changed: the next search loads them again.
const forgetMembers = (service, groupId) => {
  const entry = cachesOf(service)
  entry.memberSearch.delete(groupId)
  entry.memberNames.delete(groupId)
}

// ---- helpers bound to the client -------------------------------------------------------

async function readyClient(service) {
  if (!service.initialized && !(await service.init())) return null
  return service.tim ?? null
}

// The client for a changing operation, or the text it fails with.
async function changingClient(service, method, feature) {
  if (!service.initialized && !(await service.init())) throw new Error(IM_INIT_FAILED)
  const tim = service.tim
  if (!tim) throw new Error(IM_NOT_READY)
  if (typeof tim[method] !== 'function') throw new Error(`当前IM SDK不支持${feature}`)
  return tim
}

async function change(service, { method, feature, failure, run }) {
  const tim = await changingClient(service, method, feature)
  try {
    return await run(tim)
  } catch (error) {
    throw new Error(normalizeSdkErrorMessage(error, failure), { cause: error })
  }
}

// One page of members; throws what the SDK threw.
async function fetchMemberPage(tim, groupId, count, offset) {
  const request = { groupID: groupId, count }
  if (typeof offset === 'string' && offset !== '') request.offset = offset
  else request.offset = Math.max(0, Math.floor(finite(offset) ?? 0))
  const reply = replyData(await tim.getGroupMemberList(request)) ?? {}
  const list = memberRecords(listIn(reply, ['memberList', 'userList']))
  const next = [reply.offset, reply.nextOffset].find((value) => value !== undefined && value !== null && value !== '')
  if (typeof next === 'number' && Number.isFinite(next)) {
    const seq = Math.max(0, Math.floor(next))
    return { list, nextSeq: String(seq), finished: seq === 0 }
  }
  if (typeof next === 'string' && next.trim() !== '') return { list, nextSeq: next.trim(), finished: next.trim() === '0' }
  const full = list.length >= count
  const sent = typeof request.offset === 'number' ? request.offset : Number(request.offset) || 0
  return { list, nextSeq: full ? String(sent + list.length) : '0', finished: !full }
}

// Every member of a group, page by page up to `pages`; throws when a page fails.
async function loadAllMembers(service, groupId, pages) {
  const tim = await readyClient(service)
  if (!tim) throw new Error(service.initialized ? IM_NOT_READY : IM_INIT_FAILED)
  if (typeof tim.getGroupMemberList !== 'function') throw new Error('当前IM SDK不支持群成员列表')
  const members = new Map()
  let offset = 0
  for (let page = 0; page < pages; page++) {
    const result = await fetchMemberPage(tim, groupId, GROUP_MEMBER_PAGE_SIZE, offset)
    for (const member of result.list) if (!members.has(member.userID)) members.set(member.userID, member)
    if (result.finished || !result.list.length) break
    offset = /^\d+$/.test(result.nextSeq) ? Number(result.nextSeq) : result.nextSeq
  }
  return [...members.values()]
}

// The group's members for searches: one load shared while it runs, kept 30 s.
function cachedMembers(service, groupId) {
  const cache = cachesOf(service).memberSearch
  const entry = cache.get(groupId)
  if (entry && now(service) - entry.loadedAt < GROUP_MEMBER_SEARCH_CACHE_MS) return entry.promise
  const fresh = { loadedAt: now(service), promise: null }
  fresh.promise = loadAllMembers(service, groupId, GROUP_MEMBER_SEARCH_PAGES).catch((error) => {
    if (cache.get(groupId) === fresh) cache.delete(groupId)
    throw error
  })
  cache.set(groupId, fresh)
  return fresh.promise
}

const memberName = (member) => member.nameCard || member.nick

// Whether a status reply or failure says the chat plan has no online status.
function saysUnsupported(message) {
  const lower = text(message).toLowerCase()
  return lower !== '' && UNSUPPORTED_STATUS_WORDS.some((word) => lower.includes(word))
}

// Examines a status reply's failures: true when the plan lacks online status (the
// sticky flag is set); other partial failures are logged.
function statusFailuresStop(service, operation, reply) {
  const failures = listIn(reply, ['failureUserList']).filter(isPlainObject)
  if (failures.some((entry) => saysUnsupported(entry.message))) return markStatusUnsupported(service, operation)
  if (failures.length) {
    console.warn(
      `[imService] ${operation} partially failed`,
      failures.map((entry) => ({ userID: text(entry.userID), code: entry.code, message: text(entry.message) })),
    )
  }
  return false
}

function markStatusUnsupported(service, operation) {
  service.userStatusCapabilityUnsupported = true
  console.info(`[imService] ${operation} disabled because current IM package does not support user status`)
  return true
}

async function statusCalls(service, operation, method, userIds) {
  if (service.userStatusCapabilityUnsupported || !service.initialized || typeof service.tim?.[method] !== 'function') return
  for (const batch of chunks(uniqueIds(userIds), USER_STATUS_SUBSCRIBE_BATCH)) {
    try {
      const reply = replyData(await service.tim[method]({ userIDList: batch }))
      if (statusFailuresStop(service, operation, reply)) return
    } catch (error) {
      if (saysUnsupported(sdkErrorText(error))) markStatusUnsupported(service, operation)
      else warn(operation, batch, error)
      return
    }
  }
}

// ---- the operations ------------------------------------------------------------------

export const groupOperations = {
  // -- reading --

  async getGroupList() {
    const tim = await readyClient(this)
    if (typeof tim?.getGroupList !== 'function') return []
    try {
      const groups = normalizeGroups(replyData(await tim.getGroupList()))
      for (const group of groups) groupKinds.remember(group.groupID, group.groupType)
      return groups
    } catch (error) {
      warn('getGroupList', [], error)
      return []
    }
  },

  async getGroupProfile(groupId) {
    const id = text(groupId)
    if (!id) return null
    const tim = await readyClient(this)
    if (typeof tim?.getGroupProfile !== 'function') return null
    try {
      const data = replyData(await tim.getGroupProfile({ groupID: id }))
      if (!isPlainObject(data)) return null
      const profile = { ...data, ...(isPlainObject(data.group) ? data.group : {}) }
      const groupAttributes = await this.getGroupAttributes(id)
      const selfMember = this.loggedIn && this.loginUserId ? await this.getGroupMemberProfile(id, this.loginUserId) : null
      let groupType = ''
      if (!firstText(profile, ['type', 'groupType'])) groupType = (await this.getGroupList()).find((group) => group.groupID === id)?.groupType ?? ''
      const record = groupProfileRecord(profile, { selfMember, groupType, groupAttributes })
      if (record) groupKinds.remember(record.groupID, record.groupType)
      return record
    } catch (error) {
      warn('getGroupProfile', [id], error)
      return null
    }
  },

  async searchGroupByID(groupId) {
    const id = text(groupId)
    if (!id) return null
    const tim = await readyClient(this)
    if (typeof tim?.searchGroupByID !== 'function') return null
    try {
      const data = replyData(await tim.searchGroupByID(id))
      const group = isPlainObject(data?.group) ? data.group : data
      return groupProfileRecord(group)
    } catch (error) {
      warn('searchGroupByID', [id], error)
      return null
    }
  },

  async getGroupsInfo(groupIds) {
    const ids = uniqueIds(groupIds)
    if (!ids.length) return []
    const tim = await readyClient(this)
    if (typeof tim?.getGroupsInfo !== 'function') return []
    try {
      const data = replyData(await tim.getGroupsInfo({ groupIDList: ids }))
      return listIn(data, ['groupList', 'list', 'groupInfoList']).map(groupSummaryRecord).filter(Boolean)
    } catch (error) {
      warn('getGroupsInfo', ids, error)
      return []
    }
  },

  async getGroupOnlineMemberCount(groupId) {
    const id = text(groupId)
    if (!id) return null
    const tim = await readyClient(this)
    if (typeof tim?.getGroupOnlineMemberCount !== 'function') return null
    try {
      const data = replyData(await tim.getGroupOnlineMemberCount(id))
      const count = finite(isPlainObject(data) ? data.memberCount : data)
      return count === null ? null : Math.max(0, Math.floor(count))
    } catch (error) {
      warn('getGroupOnlineMemberCount', [id], error)
      return null
    }
  },

  // Needs the SDK instance only: never starts the client.
  async getGroupAttributes(groupId) {
    const id = text(groupId)
    if (!id || typeof this.tim?.getGroupAttributes !== 'function') return {}
    try {
      const data = replyData(await this.tim.getGroupAttributes({ groupID: id, keyList: [] }))
      return textValues(isPlainObject(data?.groupAttributes) ? data.groupAttributes : {})
    } catch (error) {
      warn('getGroupAttributes', [id], error)
      return {}
    }
  },

  async getGroupMemberProfile(groupId, userId) {
    const [member] = await this.getGroupMemberProfiles(groupId, [userId])
    return member ?? null
  },

  // In batches of 50; a batch that fails is asked again one id at a time.
  async getGroupMemberProfiles(groupId, userIds) {
    const id = text(groupId)
    const ids = uniqueIds(userIds)
    if (!id || !ids.length) return []
    const tim = await readyClient(this)
    if (typeof tim?.getGroupMemberProfile !== 'function') return []
    const ask = async (batch) => memberRecords(listIn(replyData(await tim.getGroupMemberProfile({ groupID: id, userIDList: batch })), ['memberList']))
    const members = []
    for (const batch of chunks(ids, GROUP_MEMBER_PROFILE_BATCH)) {
      try {
        members.push(...(await ask(batch)))
      } catch (error) {
        warn('getGroupMemberProfile', [id, batch], error)
        if (batch.length === 1) continue
        for (const single of batch) {
          try {
            members.push(...(await ask([single])))
          } catch (singleError) {
            warn('getGroupMemberProfile', [id, single], singleError)
          }
        }
      }
    }
    return members
  },

  async getGroupMemberList(groupId, count = GROUP_MEMBER_PAGE_SIZE, offset = 0) {
    const empty = { list: [], nextSeq: '0', finished: true }
    const id = text(groupId)
    if (!id) return empty
    const tim = await readyClient(this)
    if (typeof tim?.getGroupMemberList !== 'function') return empty
    try {
      return await fetchMemberPage(tim, id, clampCount(count, GROUP_MEMBER_PAGE_SIZE), offset)
    } catch (error) {
      warn('getGroupMemberList', [id, count, offset], error)
      return empty
    }
  },

  // Up to four matching member names per group, for search results.
  async searchJoinedGroupMembers(groupIds, keyword) {
    const ids = uniqueIds(groupIds)
    const word = text(keyword)
    if (!ids.length || !word) return {}
    const state = cachesOf(this)
    const tim = await readyClient(this)
    if (!tim) return {}
    if (!state.cloudMemberSearchUnavailable) {
      try {
        if (typeof tim.searchCloudGroupMembers !== 'function') throw new Error('当前IM SDK不支持群成员云端搜索')
        const data = replyData(await tim.searchCloudGroupMembers({ keywordList: [word], keywordListMatchType: 'or', groupIDList: ids, count: SEARCH_PAGE_MAX }))
        const found = {}
        for (const entry of listIn(data, ['searchResultList', 'list'])) {
          const groupID = firstText(entry?.groupInfo, ['groupID', 'groupId'])
          if (!ids.includes(groupID)) continue
          const names = memberRecords(entry.memberList).map(memberName).filter(Boolean)
          const merged = [...new Set([...(found[groupID] ?? []), ...names])].slice(0, JOINED_MEMBER_NAMES)
          if (merged.length) found[groupID] = merged
        }
        if (Object.keys(found).length) return found
      } catch (error) {
        // For the rest of the page's life: the local lists answer instead.
        state.cloudMemberSearchUnavailable = true
        warn('searchCloudGroupMembers', [ids, word], error)
      }
    }
    const lower = word.toLowerCase()
    const found = {}
    for (const groupID of ids) {
      let cached = state.memberNames.get(groupID)
      if (!cached || now(this) - cached.loadedAt >= GROUP_MEMBER_NAME_CACHE_MS) {
        let members = []
        try {
          members = await loadAllMembers(this, groupID, JOINED_MEMBER_SEARCH_PAGES)
        } catch (error) {
          warn('searchJoinedGroupMembers', [groupID, word], error)
        }
        cached = { loadedAt: now(this), names: members.map((member) => ({ userID: member.userID, name: memberName(member) })) }
        if (members.length) state.memberNames.set(groupID, cached)
      }
      const names = cached.names
        .filter(({ userID, name }) => (name && name.toLowerCase().includes(lower)) || userID.toLowerCase() === lower)
        .map(({ userID, name }) => name || userID)
        .slice(0, JOINED_MEMBER_NAMES)
      if (names.length) found[groupID] = names
    }
    return found
  },

  async searchGroupMembers(groupId, keyword, count = SEARCH_PAGE_MAX, cursor = '') {
    const id = text(groupId)
    const word = text(keyword).toLowerCase()
    if (!id || !word) return searchResult()
    let members
    try {
      members = await cachedMembers(this, id)
    } catch (error) {
      return searchResult({ cloudEnabled: false, unavailableReason: sdkErrorText(error) || '加载群成员失败' })
    }
    const matches = members.filter((member) => [member.nameCard, member.nick, member.userID].some((value) => value.toLowerCase().includes(word)))
    const start = Math.max(0, Math.floor(finite(cursor) ?? 0))
    const size = clampCount(count, SEARCH_PAGE_MAX)
    const nextCursor = start + size < matches.length ? String(start + size) : ''
    return searchResult({ list: matches.slice(start, start + size), nextCursor, finished: !nextCursor, totalCount: matches.length })
  },

  searchCloudGroupMembers(groupId, keyword, count = SEARCH_PAGE_MAX, cursor = '') {
    const id = text(groupId)
    if (!id) return searchResult()
    return cloudSearch(this, 'members', keyword, count, cursor, { groupIDList: [id] }, (data) =>
      listIn(data, ['searchResultList', 'list'])
        .filter((entry) => firstText(entry?.groupInfo, ['groupID', 'groupId']) === id)
        .flatMap((entry) => memberRecords(entry.memberList)),
    )
  },

  searchCloudUsers(keyword, count = SEARCH_PAGE_MAX, cursor = '') {
    return cloudSearch(this, 'users', keyword, count, cursor, {}, (data) => listIn(data, ['searchResultList', 'list']).map(userResult).filter(Boolean))
  },

  searchCloudGroups(keyword, count = SEARCH_PAGE_MAX, cursor = '') {
    return cloudSearch(this, 'groups', keyword, count, cursor, {}, (data) => listIn(data, ['searchResultList', 'list']).map(groupResult).filter(Boolean))
  },

  searchCloudMessages(keyword, { conversationID = '', count = MESSAGE_SEARCH_PAGE, cursor = '' } = {}) {
    const conversation = text(conversationID)
    const extra = conversation ? { conversationID: conversation } : {}
    return cloudSearch(this, 'messages', keyword, clampCount(count, MESSAGE_SEARCH_PAGE), cursor, extra, (data) =>
      listIn(data, ['searchResultList', 'list'])
        .filter(isPlainObject)
        .map((entry) => {
          const messageList = normalizeMessages(listIn(entry.messageList, []), { loginUserId: this.loginUserId })
          return {
            conversationID: text(entry.conversationID) || conversation,
            messageCount: wholeCount(entry.messageCount) || messageList.length,
            messageList,
          }
        }),
    )
  },

  // Join applications the signed-in user may handle, newest first.
  async getGroupApplications() {
    if (!this.loggedIn) return []
    const tim = await readyClient(this)
    if (typeof tim?.getGroupApplicationList !== 'function') return []
    try {
      const data = replyData(await tim.getGroupApplicationList())
      const applications = listIn(data, ['applicationList', 'list'])
        .filter(isPlainObject)
        .filter((entry) => text(entry.groupID) && text(entry.applicant))
        .map((entry) => ({
          groupID: text(entry.groupID),
          groupName: text(entry.groupName),
          applicant: text(entry.applicant),
          applicantNick: text(entry.applicantNick),
          applicantAvatar: text(entry.applicantAvatar),
          requestMsg: firstText(entry, ['note', 'authentication']),
          applicationType: finite(entry.applicationType) ?? 0,
          addTime: wholeCount(nullableNumber(entry, ['addTime', 'messageKey'])),
          rawApplication: entry,
        }))
      if (applications.length) {
        const profiles = new Map((await this.getUserProfiles(applications.map((entry) => entry.applicant))).map((profile) => [profile.userID, profile]))
        for (const entry of applications) {
          const profile = profiles.get(entry.applicant)
          if (!profile) continue
          entry.applicantNick ||= profile.nick
          entry.applicantAvatar ||= profile.avatar
        }
      }
      return applications.sort((a, b) => b.addTime - a.addTime)
    } catch (error) {
      // Told apart from an empty list: the panel reports the failed load.
      warn('getGroupApplications', [], error)
      throw error
    }
  },

  // Read and unread counts by message id; never starts the client.
  async getGroupReadReceipts(messages) {
    const list = (Array.isArray(messages) ? messages : [])
      .filter(isPlainObject)
      .map((message) => (isPlainObject(message.sdkMessage) ? message.sdkMessage : message))
    if (!list.length || !this.initialized || typeof this.tim?.getMessageReadReceiptList !== 'function') return {}
    try {
      const data = replyData(await this.tim.getMessageReadReceiptList(list))
      const counts = {}
      for (const entry of listIn(data, ['messageList', 'list']).filter(isPlainObject)) {
        const info = isPlainObject(entry.readReceiptInfo) ? entry.readReceiptInfo : entry
        const id = firstText(info, ['messageID', 'ID']) || firstText(entry, ['ID', 'messageID'])
        if (id) counts[id] = { readCount: wholeCount(info.readCount), unreadCount: wholeCount(info.unreadCount) }
      }
      return counts
    } catch (error) {
      warn('getGroupReadReceipts', [list.length], error)
      return {}
    }
  },

  // A map of user id to status, asked 500 ids at a time; starts the client.
  async getUserStatus(userIds) {
    const statuses = new Map()
    const ids = uniqueIds(userIds)
    if (!ids.length || this.userStatusCapabilityUnsupported) return statuses
    const tim = await readyClient(this)
    if (typeof tim?.getUserStatus !== 'function') return statuses
    for (const batch of chunks(ids, USER_STATUS_BATCH)) {
      try {
        const data = replyData(await tim.getUserStatus({ userIDList: batch }))
        for (const status of listIn(data, ['successUserList', 'userStatusList', 'statusList']).map(statusRecord)) {
          if (status?.userID) statuses.set(status.userID, status)
        }
        if (statusFailuresStop(this, 'getUserStatus', data)) break
      } catch (error) {
        if (saysUnsupported(sdkErrorText(error))) markStatusUnsupported(this, 'getUserStatus')
        else warn('getUserStatus', batch, error)
        break
      }
    }
    return statuses
  },

  subscribeUserStatus(userIds) {
    return statusCalls(this, 'subscribeUserStatus', 'subscribeUserStatus', userIds)
  },

  unsubscribeUserStatus(userIds) {
    return statusCalls(this, 'unsubscribeUserStatus', 'unsubscribeUserStatus', userIds)
  },

  async unsubscribeAllUserStatus() {
    if (this.userStatusCapabilityUnsupported || !this.initialized || typeof this.tim?.unsubscribeUserStatus !== 'function') return
    try {
      const reply = replyData(await this.tim.unsubscribeUserStatus())
      statusFailuresStop(this, 'unsubscribeAllUserStatus', reply)
    } catch (error) {
      if (saysUnsupported(sdkErrorText(error))) markStatusUnsupported(this, 'unsubscribeAllUserStatus')
      else warn('unsubscribeAllUserStatus', [], error)
    }
  },

  // Friend profiles first, then user profiles; per user each field keeps the first
  // non-blank value found.
  async getUserProfiles(userIds) {
    const ids = uniqueIds(userIds)
    if (!ids.length) return []
    const tim = await readyClient(this)
    if (!tim) return []
    const found = []
    if (typeof tim.getFriendProfile === 'function') {
      try {
        const data = replyData(await tim.getFriendProfile({ userIDList: ids }))
        for (const entry of listIn(data, ['friendList', 'list']).filter(isPlainObject)) {
          const profile = isPlainObject(entry.profile) ? entry.profile : {}
          found.push(profileRecord({ ...profile, userID: text(entry.userID) || text(profile.userID), friendRemark: text(entry.friendRemark) }))
        }
      } catch (error) {
        warn('getFriendProfile', ids, error)
      }
    }
    if (typeof tim.getUserProfile === 'function') {
      try {
        const data = replyData(await tim.getUserProfile({ userIDList: ids }))
        found.push(...listIn(data, ['profileList', 'userProfileList', 'list']).map(profileRecord))
      } catch (error) {
        warn('getUserProfile', ids, error)
      }
    }
    const merged = new Map()
    for (const profile of found) {
      if (!profile?.userID || !ids.includes(profile.userID)) continue
      const known = merged.get(profile.userID)
      if (!known) merged.set(profile.userID, profile)
      else for (const [field, value] of Object.entries(profile)) if (!known[field] && value) known[field] = value
    }
    return [...merged.values()]
  },

  async getMyProfile() {
    const tim = await readyClient(this)
    if (typeof tim?.getMyProfile !== 'function') return null
    try {
      return ownProfileRecord(replyData(await tim.getMyProfile()), this.loginUserId)
    } catch (error) {
      warn('getMyProfile', [], error)
      return null
    }
  },

  async getMyProfileBasic() {
    const profile = await this.getMyProfile()
    return profile ? { userId: profile.userId, nick: profile.nick, avatar: profile.avatar } : null
  },

  // -- changing --

  // "pending" (an administrator decides), "already" (a member before) or "joined".
  async joinGroup(groupId, applyMessage = '') {
    const id = text(groupId)
    if (!id) throw new Error('群ID不能为空')
    const tim = await changingClient(this, 'joinGroup', '加入群聊')
    forgetMembers(this, id)
    const request = { groupID: id }
    if (text(applyMessage)) request.applyMessage = text(applyMessage)
    let reply
    try {
      reply = replyData(await tim.joinGroup(request))
    } catch (error) {
      if (sdkErrorCode(error) === ALREADY_MEMBER) return 'already'
      throw new Error(normalizeSdkErrorMessage(error, '加入群聊失败'), { cause: error })
    }
    const status = text(reply?.status)
    if (status === JOIN_PENDING) return 'pending'
    if (status === JOIN_ALREADY) return 'already'
    return 'joined'
  },

  async quitGroup(groupId) {
    const id = text(groupId)
    if (!id) throw new Error('群ID不能为空')
    forgetMembers(this, id)
    await change(this, { method: 'quitGroup', feature: '退出群聊', failure: '退出群聊失败', run: (tim) => tim.quitGroup(id) })
  },

  async dismissGroup(groupId) {
    const id = text(groupId)
    if (!id) throw new Error('群ID不能为空')
    forgetMembers(this, id)
    await change(this, { method: 'dismissGroup', feature: '解散群聊', failure: '解散群聊失败', run: (tim) => tim.dismissGroup(id) })
  },

  async addGroupMembers(groupId, userIds) {
    const id = text(groupId)
    const ids = uniqueIds(userIds)
    if (!id || !ids.length) throw new Error('邀请成员参数无效')
    forgetMembers(this, id)
    return replyData(
      await change(this, {
        method: 'addGroupMember',
        feature: '邀请成员',
        failure: '邀请成员失败',
        run: (tim) => tim.addGroupMember({ groupID: id, userIDList: ids }),
      }),
    )
  },

  async deleteGroupMembers(groupId, userIds) {
    const id = text(groupId)
    const ids = uniqueIds(userIds)
    if (!id || !ids.length) throw new Error('移除成员参数无效')
    forgetMembers(this, id)
    return replyData(
      await change(this, {
        method: 'deleteGroupMember',
        feature: '移除群成员',
        failure: '移除成员失败',
        run: (tim) => tim.deleteGroupMember({ groupID: id, userIDList: ids }),
      }),
    )
  },

  async setGroupMemberRole(groupId, userId, role) {
    const id = text(groupId)
    const user = text(userId)
    const wanted = text(role)
    if (!id || !user || !['Admin', 'Member'].includes(wanted)) throw new Error('管理员参数无效')
    forgetMembers(this, id)
    await change(this, {
      method: 'setGroupMemberRole',
      feature: '设置管理员',
      failure: wanted === 'Admin' ? '添加管理员失败' : '取消管理员失败',
      run: (tim) => tim.setGroupMemberRole({ groupID: id, userID: user, role: wanted }),
    })
  },

  async setGroupMemberNameCard(groupId, userId, nameCard) {
    const id = text(groupId)
    const user = text(userId)
    if (!id || !user || (nameCard !== undefined && nameCard !== null && typeof nameCard !== 'string')) throw new Error('群昵称参数无效')
    forgetMembers(this, id)
    await change(this, {
      method: 'setGroupMemberNameCard',
      feature: '设置群昵称',
      failure: '群昵称保存失败',
      run: (tim) => tim.setGroupMemberNameCard({ groupID: id, userID: user, nameCard: text(nameCard) }),
    })
  },

  // A member's mute in the group (seconds; 0 lifts it). A conversation's do-not-disturb
  // is the messaging operations' own, not this.
  async muteGroupMember(groupId, userId, seconds) {
    const id = text(groupId)
    const user = text(userId)
    const value = finite(seconds)
    if (!id || !user || value === null) throw new Error('禁言参数无效')
    const muteTime = Math.max(0, Math.floor(value))
    forgetMembers(this, id)
    await change(this, {
      method: 'setGroupMemberMuteTime',
      feature: '群成员禁言',
      failure: '禁言失败',
      run: (tim) => tim.setGroupMemberMuteTime({ groupID: id, userID: user, muteTime }),
    })
  },

  async changeGroupOwner(groupId, newOwnerId) {
    const id = text(groupId)
    const owner = text(newOwnerId)
    if (!id || !owner) throw new Error('转让群主参数无效')
    forgetMembers(this, id)
    await change(this, {
      method: 'changeGroupOwner',
      feature: '转让群主',
      failure: '转让群主失败',
      run: (tim) => tim.changeGroupOwner({ groupID: id, newOwnerID: owner }),
    })
  },

  // action "agree" or "reject"; the application listeners hear of it either way.
  async handleGroupApplication(application, action, message = '') {
    const verb = text(action).toLowerCase()
    if (verb !== 'agree' && verb !== 'reject') throw new Error('入群申请处理方式无效')
    const raw = isPlainObject(application?.rawApplication) ? application.rawApplication : application
    const agree = verb === 'agree'
    try {
      const groupID = text(raw?.groupID)
      if (groupID) forgetMembers(this, groupID)
      const request = { handleAction: agree ? 'Agree' : 'Reject', application: raw }
      if (text(message)) request.handleMessage = text(message)
      await change(this, {
        method: 'handleGroupApplication',
        feature: '处理入群申请',
        failure: agree ? '同意入群申请失败' : '拒绝入群申请失败',
        run: (tim) => tim.handleGroupApplication(request),
      })
    } finally {
      this.events.emit('groupApplicationChanged')
    }
  },

  // Tells this page's open views of the group that it changed here; they reload it.
  notifyGroupProfileUpdated(groupId) {
    const id = text(groupId)
    if (!id) return
    forgetMembers(this, id)
    this.events.emit('groupProfileUpdated', id)
  },

  // Sends only the fields given; nothing given, nothing sent.
  async updateGroupProfile(options = {}) {
    const source = isPlainObject(options) ? options : {}
    const id = text(source.groupID)
    if (!id) throw new Error('群ID缺失')
    const request = {}
    for (const field of ['name', 'avatar', 'joinOption', 'inviteOption', 'notification', 'introduction']) {
      if (source[field] !== undefined && source[field] !== null) request[field] = text(source[field])
    }
    if (typeof source.muteAllMembers === 'boolean') request.muteAllMembers = source.muteAllMembers
    if (isPlainObject(source.customInfo)) {
      request.groupCustomField = Object.entries(source.customInfo)
        .map(([key, value]) => ({ key: key.trim(), value: text(value) }))
        .filter((entry) => entry.key)
    }
    if (!Object.keys(request).length) return
    const tim = await changingClient(this, 'updateGroupProfile', '更新群资料')
    try {
      await tim.updateGroupProfile({ groupID: id, ...request })
    } catch (error) {
      throw new Error(sdkErrorText(error) || 'IM同步失败', { cause: error })
    }
  },

  // The readers (read true) or non-readers of a group message, page by page.
  async getGroupReadMembers(message, { read = true, cursor = '', count = READ_MEMBERS_PAGE } = {}) {
    const sdkMessage = isPlainObject(message?.sdkMessage) ? message.sdkMessage : null
    if (!sdkMessage) throw new Error('当前消息缺少原始实例')
    const filter = read ? 0 : 1
    const data = replyData(
      await change(this, {
        method: 'getGroupMessageReadMemberList',
        feature: '群已读成员',
        failure: '加载已读成员失败',
        run: (tim) => tim.getGroupMessageReadMemberList({ message: sdkMessage, cursor: text(cursor), filter, count: clampCount(count, READ_MEMBERS_PAGE) }),
      }),
    )
    const ids = uniqueIds(listIn(data, [read ? 'readUserIDList' : 'unreadUserIDList']))
    const profiles = new Map((ids.length ? await this.getUserProfiles(ids) : []).map((profile) => [profile.userID, profile]))
    return {
      list: ids.map((userId) => ({ userId, name: profiles.get(userId)?.nick || userId, avatar: profiles.get(userId)?.avatar ?? '' })),
      cursor: text(data?.cursor),
      finished: data?.isCompleted === true || ids.length === 0,
    }
  },

  async updateMyProfile(fields = {}) {
    const source = isPlainObject(fields) ? fields : {}
    const request = {}
    for (const field of ['nick', 'avatar', 'selfSignature', 'location'])
      if (source[field] !== undefined && source[field] !== null) request[field] = text(source[field])
    if (source.gender !== undefined) request.gender = GENDERS[source.gender] ?? 'Gender_Type_Unknown'
    if (source.birthday !== undefined) {
      const birthday = source.birthday === null ? 0 : finite(source.birthday)
      if (birthday === null) throw new Error('生日参数无效')
      request.birthday = Math.floor(birthday)
    }
    if (!Object.keys(request).length) return
    if (!this.initialized && !(await this.init())) throw new Error(IM_NOT_READY)
    const tim = this.tim
    if (!tim) throw new Error(IM_NOT_READY)
    if (typeof tim.updateMyProfile !== 'function') throw new Error('当前IM SDK不支持更新资料')
    try {
      await tim.updateMyProfile(request)
    } catch (error) {
      throw new Error(normalizeSdkErrorMessage(error, 'IM同步失败'), { cause: error })
    }
  },
}

// The search every cloud search shares: one keyword, "or", the count clamped, the cursor
// when given; errors become the reasons the views show.
async function cloudSearch(service, kind, keyword, count, cursor, extra, readList) {
  const word = text(keyword)
  if (!word) return searchResult()
  const { method, feature } = CLOUD_SEARCHES[kind]
  if (!service.initialized && !(await service.init())) return searchResult({ cloudEnabled: false, unavailableReason: IM_INIT_FAILED })
  const tim = service.tim
  if (!tim) return searchResult({ cloudEnabled: false, unavailableReason: IM_NOT_READY })
  if (typeof tim[method] !== 'function') return searchResult({ cloudEnabled: false, unavailableReason: `当前IM SDK不支持${feature}云端搜索` })
  const request = { keywordList: [word], keywordListMatchType: 'or', count: clampCount(count, SEARCH_PAGE_MAX), ...extra }
  if (text(cursor)) request.cursor = text(cursor)
  try {
    const data = replyData(await tim[method](request)) ?? {}
    const list = readList(data)
    const nextCursor = text(data.cursor)
    const total = finite(data.totalCount)
    return searchResult({ list, nextCursor, finished: !nextCursor, totalCount: total !== null && total >= 0 ? Math.floor(total) : list.length })
  } catch (error) {
    warn(method, [word, request], error)
    return searchResult(cloudSearchFailure(kind, error))
  }
}
