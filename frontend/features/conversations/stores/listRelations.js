/*
 * What the conversation list knows besides the conversations themselves, for the signed-in
 * chat account: the follow relations of its peers (friend titles, close friends, official
 * accounts, what the row menu offers), members' VIP badges, the user's role in each group,
 * the pending group applications. Background loads fail silently and keep what was there;
 * everything goes when the account changes.
 */
import { shallowReactive } from 'vue'
import { chatUserKey, storage } from '../../../app/storage.js'
import { imService } from '../../../session/chat/imService.js'
import { conversationsRepository, relationRecord } from '../conversationsRepository.js'

export const RELATION_FRESH_MS = 12 * 60 * 60 * 1000
export const VIP_BATCH = 80
export const GROUP_APPLICATION_DELAY_MS = 300
export const FRIENDS_REFRESH_DELAY_MS = 400
export const BLOCKS_REFRESH_DELAY_MS = 300
export const GROUPS_REFRESH_DELAY_MS = 300
// The relation cache of each chat account lives in the storage mirror, which the shell
// keeps sealed (remarks and blocks are nobody else's business), never in the web view's
// own storage: a JSON list of [chat user id, { at, value }], the newest entries only.
export const RELATION_CACHE_KEY = 'social_follow_overlay_v2'
export const RELATION_CACHE_MAX = 2000
export const RELATION_CACHE_WRITE_MS = 300

/**
 * deps (all optional): repository (conversationsRepository), chat (imService), now(),
 * setTimeout/clearTimeout, store (the storage mirror).
 */
export function createListRelations(deps = {}) {
  const repository = deps.repository ?? conversationsRepository
  const chat = deps.chat ?? imService
  const now = deps.now ?? (() => Date.now())
  const later = deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms))
  const cancel = deps.clearTimeout ?? ((id) => clearTimeout(id))
  const store = deps.store ?? storage

  const empty = () => ({
    account: '',
    // chat user id -> { record, at }. Both maps change in place, by key: a reader of one
    // user's entry is not re-run for others', and an answer while the list scrolls copies
    // no map of every user seen so far.
    relations: shallowReactive(new Map()),
    friends: [],
    // The first friends load has answered (or failed): an empty list before it is on its way.
    friendsLoaded: false,
    // chat user id -> { vipLevel, vipIconUrl }
    vip: shallowReactive(new Map()),
    // group id -> the user's role ("Owner", "Admin", "Member")
    groupRoles: new Map(),
    groupApplicationCount: 0,
  })
  const state = shallowReactive(empty())
  let generation = 0
  let vipAsked = new Set()
  let relationsAsked = new Set()
  const timers = new Set()
  let stopApplications = null

  const schedule = (fn, ms) => {
    const id = later(() => {
      timers.delete(id)
      fn()
    }, ms)
    timers.add(id)
  }
  // Runs `load` for the bound account and applies its answer only while it is still bound.
  const quietly = async (load, apply) => {
    const mine = generation
    try {
      const value = await load()
      if (mine === generation) apply(value)
    } catch {
      // background loads keep what was there
    }
  }

  function remember(records) {
    if (!records.length) return
    for (const record of records) state.relations.set(record.imUserId, { record, at: now() })
    scheduleCacheWrite()
  }

  // ---- the relation cache of the bound account ----

  const cacheKey = () => chatUserKey(RELATION_CACHE_KEY, state.account)
  let cacheTimer = null
  function scheduleCacheWrite() {
    if (!state.account || cacheTimer !== null) return
    cacheTimer = later(() => {
      cacheTimer = null
      writeCache()
    }, RELATION_CACHE_WRITE_MS)
  }
  function writeCache() {
    if (!state.account) return
    const newest = [...state.relations.entries()].sort((a, b) => b[1].at - a[1].at).slice(0, RELATION_CACHE_MAX)
    store.set(cacheKey(), JSON.stringify(newest.map(([id, { record, at }]) => [id, { at, value: record }])))
  }
  // Fresh entries only; anything else is asked for again when needed.
  function readCache() {
    let list
    try {
      list = JSON.parse(store.get(cacheKey()) ?? '[]')
    } catch {
      return new Map()
    }
    const cached = new Map()
    for (const entry of Array.isArray(list) ? list : []) {
      const [id, held] = Array.isArray(entry) ? entry : []
      const at = Number(held?.at)
      const record = relationRecord(held?.value)
      if (typeof id === 'string' && record && Number.isFinite(at) && now() - at < RELATION_FRESH_MS) cached.set(id, { record, at })
    }
    return cached
  }

  // ---- relations ----

  const cached = (imUserId) => state.relations.get(imUserId)?.record ?? null

  // The relation of a peer, fetched when missing or stale; null when the server has none.
  async function relationOf(imUserId, { force = false } = {}) {
    const entry = state.relations.get(imUserId)
    if (!force && entry && now() - entry.at < RELATION_FRESH_MS) return entry.record
    const mine = generation
    const [record] = await repository.overlay([imUserId])
    if (mine === generation && record) remember([record])
    return record ?? null
  }

  // After a relation action: that user's relation and the friends list again.
  async function reloadRelation(imUserId) {
    const mine = generation
    await Promise.all([relationOf(imUserId, { force: true }).catch(() => null), loadFriends()])
    return mine === generation ? cached(imUserId) : null
  }

  function loadFriends() {
    const mine = generation
    return quietly(
      () => repository.listAll('mutual'),
      (friends) => {
        state.friends = friends
        remember(friends)
      },
    ).finally(() => {
      if (mine === generation) state.friendsLoaded = true
    })
  }

  // Relations of peers not yet known nor asked for (rows coming into view). A peer the
  // service answered nothing for stays asked: scrolling past it again sends no request.
  // A failed read is asked again with the rows' next view.
  function ensureRelations(imUserIds) {
    const missing = [...new Set(imUserIds)].filter((id) => id && !state.relations.has(id) && !relationsAsked.has(id))
    if (!missing.length) return Promise.resolve()
    for (const id of missing) relationsAsked.add(id)
    const mine = generation
    return Promise.resolve()
      .then(() => repository.overlay(missing))
      .then(
        (records) => mine === generation && remember(records),
        () => mine === generation && missing.forEach((id) => relationsAsked.delete(id)),
      )
  }

  // A friend's remark, else the friend's name; '' when the peer is no friend.
  function titleOf(imUserId) {
    const record = cached(imUserId)
    if (!record) return ''
    if (record.remark) return record.remark
    return record.mutual ? record.nickname : ''
  }

  const careIds = () => state.friends.filter((friend) => friend.care).map((friend) => friend.imUserId)
  const officialIds = () => [...state.relations.values()].filter(({ record }) => record.official).map(({ record }) => record.imUserId)

  // ---- VIP badges: once per user, at most 80 a time ----

  async function ensureVip(imUserIds) {
    const wanted = [...new Set(imUserIds)].filter((id) => id && !vipAsked.has(id)).slice(0, VIP_BATCH)
    if (!wanted.length) return
    for (const id of wanted) vipAsked.add(id)
    const mine = generation
    const found = await Promise.all(
      wanted.map((id) =>
        repository.userVip(id).then(
          (vip) => [id, vip],
          () => null,
        ),
      ),
    )
    if (mine !== generation) return
    for (const entry of found) if (entry) state.vip.set(entry[0], entry[1])
  }

  const vipOf = (imUserId) => state.vip.get(imUserId) ?? null

  // ---- groups ----

  function refreshGroups() {
    return quietly(
      () => chat.getGroupList(),
      (groups) => (state.groupRoles = new Map((groups ?? []).map((group) => [group.groupID, group.role ?? '']))),
    )
  }

  const isGroupOwner = (groupId) => /owner/i.test(state.groupRoles.get(groupId) ?? '')

  function refreshGroupApplications() {
    return quietly(
      () => chat.getGroupApplications(),
      (list) => {
        state.groupApplicationCount = Array.isArray(list) ? list.length : 0
      },
    )
  }

  // ---- changes the chat service tells of ----

  const pending = new Map() // kind -> { ids, timer }
  function debounce(kind, run, ms) {
    const entry = pending.get(kind)
    if (entry) cancel(entry.timer)
    const timer = later(() => {
      pending.delete(kind)
      run()
    }, ms)
    pending.set(kind, { timer })
  }

  let changedUsers = new Set()
  function noteChangedUsers(userIds) {
    for (const id of Array.isArray(userIds) ? userIds : []) if (typeof id === 'string' && id) changedUsers.add(id)
  }
  // Only relations already known: the others load when their rows come into view.
  function refreshUsers({ friends = false } = {}) {
    const ids = [...changedUsers].filter((id) => state.relations.has(id))
    for (const id of changedUsers) if (!state.relations.has(id)) relationsAsked.delete(id)
    changedUsers = new Set()
    if (friends) loadFriends()
    if (ids.length) quietly(() => repository.overlay(ids), remember)
  }

  // ---- lifecycle ----

  function bind(account) {
    if (state.account === account) return
    reset()
    state.account = account
    if (account) state.relations = shallowReactive(readCache())
  }

  // Loads what the list shows for the signed-in account; answers the stop.
  function start() {
    bind(chat.getLoginUserId?.() ?? '')
    loadFriends()
    refreshGroups()
    refreshGroupApplications()
    stopApplications?.()
    const stops = [
      chat.on('groupApplicationChanged', () => schedule(refreshGroupApplications, GROUP_APPLICATION_DELAY_MS)),
      // Relations changed elsewhere (another device, the other side): the friends and
      // the named users' relations, the group roles read again.
      chat.on('followListUpdated', (change) => {
        noteChangedUsers(change?.userIDs)
        debounce('friends', () => refreshUsers({ friends: true }), FRIENDS_REFRESH_DELAY_MS)
      }),
      chat.on('blacklistUpdated', (change) => {
        noteChangedUsers(change?.userIDs)
        debounce('blocks', () => refreshUsers(), BLOCKS_REFRESH_DELAY_MS)
      }),
      chat.on('groupListUpdated', () => debounce('groups', refreshGroups, GROUPS_REFRESH_DELAY_MS)),
    ]
    stopApplications = () => stops.splice(0).forEach((stop) => stop())
    return () => {
      stopApplications?.()
      stopApplications = null
      reset()
    }
  }

  function reset() {
    generation += 1
    if (cacheTimer !== null) {
      cancel(cacheTimer)
      cacheTimer = null
      writeCache()
    }
    for (const id of timers) cancel(id)
    timers.clear()
    for (const { timer } of pending.values()) cancel(timer)
    pending.clear()
    changedUsers = new Set()
    vipAsked = new Set()
    relationsAsked = new Set()
    Object.assign(state, empty())
  }

  return {
    state,
    start,
    reset,
    bind,
    relationOf,
    reloadRelation,
    loadFriends,
    ensureRelations,
    cached,
    titleOf,
    careIds,
    officialIds,
    ensureVip,
    vipOf,
    refreshGroups,
    isGroupOwner,
    refreshGroupApplications,
  }
}

export const listRelations = createListRelations()
