/*
 * The conversation list of the signed-in chat account: paging and syncing through the
 * chat client, merging and order, drafts, presence, the handling of new messages and
 * the conversation actions. One store per page; everything resets when the account
 * changes or the sign-in ends.
 */
import { shallowReactive, shallowRef, watch } from 'vue'
import { StorageKeys, storage as appStorage } from '../../../app/storage.js'
import { REPORT_DIALOG_OPEN_EVENT, SESSION_INVALIDATED_EVENT, raisePageEvent } from '../../../app/events.js'
import { followLockState, storedLockState } from '../../../app/lockRule.js'
import { appBootstrapConfigService } from '../../../session/chat/bootstrapConfig.js'
import { isBusinessNoticeSender } from '../../../session/chat/chatAccounts.js'
import { imService } from '../../../session/chat/imService.js'
import { conversationListEvents } from '../../../session/conversationListEvents.js'
import { openConversation, windowInFront } from '../../../session/openConversation.js'
import { FeatureCode, appFeatureEntitlementService } from '../../../session/featureEntitlements.js'
import { readReceiptContext, readReceiptsAllowed } from '../../../session/readStatus.js'
import { messageCache } from '../../chat/index.js'
import { communityNoticeStore, platformNoticeStore } from '../../notices/index.js'
import { groupsRepository } from '../../groups/index.js'
import { conversationOps } from '../conversationOps.js'
import { conversationsRepository } from '../conversationsRepository.js'
import { createTipNamer } from '../tipNamer.js'
import { usePagedList } from '../../../shared/composables/usePagedList.js'
import {
  cachedPreviewSource,
  compareConversations,
  isSystemLastMessage,
  mergeConversations,
  needsCachedPreview,
  placeConversation,
  presenceIds,
  presenceLabel,
  previewText,
  timeLabel,
} from '../listRules.js'
import { listRelations } from './listRelations.js'

export const FIRST_PAGE_SIZE = 40
export const MORE_PAGE_SIZE = 60
export const SYNC_PAGE_SIZE = 100
export const SYNC_MAX_RECORDS = 300
export const SYNC_MIN_GAP_MS = 3000
export const SYNC_DEFAULT_DELAY_MS = 240
export const SYNC_RETRY_DELAY_MS = 10_000
export const PREFETCH_NEWEST = 5
export const PREFETCH_PARALLEL = 2
export const BACKGROUND_PREFETCH_DELAY_MS = 80
export const PRESENCE_FRESH_MS = 60_000
export const VISIBLE_SYNC_DELAY_MS = 120
export const DRAFTS_KEY_PREFIX = 'im_conversation_drafts_'
export const PHASE_TEXTS = Object.freeze({ list: '正在加载会话列表...', messages: '正在同步最近消息...' })

const defaultPresenceAllowed = (store) => () => {
  if (appBootstrapConfigService.isImTrial) return false
  if (!appFeatureEntitlementService.canUse(FeatureCode.onlineStatus)) return false
  return (store.get(StorageKeys.privacyShowOnlineStatus) ?? '1') !== '0'
}

/**
 * deps (all optional): chat (the chat client), ops (conversationOps), storage,
 * presenceAllowed(), deviceModelAllowed(), now(), setTimeout/clearTimeout,
 * isHiddenPeer(userId) (business-notice senders), relations (listRelations), notices (the
 * business notices' store: unreadTotal, bumpNoticeRevision()), communityNotices (the
 * interaction notices' unreadTotal), repository, groups (the group repository: dissolving)
 * (conversationsRepository), raiseEvent(name, detail) (window events), open (the session's
 * open conversation), events (what the list tells other areas, CONVERSATION_LIST_EVENTS),
 * messageCache (the conversation view's caches, which the prefetch fills: isSynced(id),
 * loadFirstPage(id)), windowActive(), locked() and followLock(onChange) (the lock screen:
 * nothing is read behind it; app/lockRule.js).
 */
export function createConversationListStore(deps = {}) {
  const chat = deps.chat ?? imService
  const ops = deps.ops ?? conversationOps
  const store = deps.storage ?? appStorage
  const open = deps.open ?? openConversation
  const events = deps.events ?? conversationListEvents
  const caches = deps.messageCache ?? messageCache
  const windowActive = deps.windowActive ?? windowInFront
  const locked = deps.locked ?? storedLockState
  const followLock = deps.followLock ?? followLockState
  const now = deps.now ?? (() => Date.now())
  const later = deps.setTimeout ?? ((fn, ms) => setTimeout(fn, ms))
  const cancel = deps.clearTimeout ?? ((id) => clearTimeout(id))
  const presenceAllowed = deps.presenceAllowed ?? defaultPresenceAllowed(store)
  const deviceModelAllowed = deps.deviceModelAllowed ?? (() => appFeatureEntitlementService.canUse(FeatureCode.deviceModel))
  const isHiddenPeer = deps.isHiddenPeer ?? isBusinessNoticeSender
  const relations = deps.relations ?? listRelations
  const notices = deps.notices ?? platformNoticeStore
  const communityNotices = deps.communityNotices ?? communityNoticeStore
  const repository = deps.repository ?? conversationsRepository
  const groups = deps.groups ?? groupsRepository
  const raiseEvent = deps.raiseEvent ?? raisePageEvent
  const receiptsAllowed = deps.receiptsAllowed ?? readReceiptsAllowed
  const friendIds = deps.friendIds ?? (() => (relations.state?.friends ?? []).map((friend) => friend.imUserId).filter(Boolean))

  // What the list holds before an account's first page and again after sign-out.
  const emptyList = () => ({
    account: '',
    // A whole list has been read once: before that an empty list is still on its way.
    listed: false,
    prefetching: false,
    prefetchPhase: '',
    prefetchDone: 0,
    prefetchTotal: 0,
    totalUnread: 0,
    drafts: {},
    selectedId: '',
    presenceOn: false,
    error: '',
  })

  const conversations = shallowRef([])
  // The pages of the list, merged into `conversations` with the live updates; a page the
  // chat client could not read throws UNREAD_PAGE, which leaves rows and cursor alone.
  const UNREAD_PAGE = new Error('会话列表读取失败')
  const pages = usePagedList({
    cursor: true,
    loadPage: async (cursor) => {
      const page = await chat.getConversationList(cursor ? { cursor, count: MORE_PAGE_SIZE } : { count: FIRST_PAGE_SIZE })
      if (page.ok === false) throw UNREAD_PAGE
      return { rows: page.list ?? [], nextCursor: page.nextCursor ?? '', finished: page.finished }
    },
    applyPage: (page, { replace }) => apply(page.rows, { full: replace }),
  })
  // Every watched user's presence (peers and friends): { online, label } by chat id.
  const presence = shallowRef(new Map())
  // The open conversation and whether the chats section shows it (the open conversation
  // is then visible) are the session's record, which other areas read; the state reads
  // and writes them under its own names.
  const state = shallowReactive(
    Object.defineProperties(emptyList(), {
      // The paging is the paged list's; `finished` may be set to ask for one more page.
      nextCursor: { enumerable: true, get: () => pages.nextCursor.value },
      finished: {
        enumerable: true,
        get: () => pages.finished.value,
        set: (done) => {
          pages.finished.value = done
        },
      },
      loadingFirst: { enumerable: true, get: () => pages.loading.value && !pages.loadingMore.value },
      loadingMore: { enumerable: true, get: () => pages.loadingMore.value },
      selectedId: {
        enumerable: true,
        get: () => open.id,
        set: (id) => {
          open.id = id
        },
      },
      chatsVisible: {
        enumerable: true,
        get: () => open.chatsVisible,
        set: (shown) => {
          open.chatsVisible = shown
        },
      },
    }),
  )

  let generation = 0
  let timers = new Set()
  let syncTimer = null
  let lastSyncStartedAt = -Infinity
  let prefetchTimer = null
  let adoptedDrafts = new Set()
  let loadedMessages = new Set()
  let subscribed = new Set()
  let presenceRefreshedAt = -Infinity
  let presenceRun = null
  let detach = null

  const schedule = (fn, ms) => {
    const id = later(() => {
      timers.delete(id)
      fn()
    }, ms)
    timers.add(id)
    return id
  }
  // Group tips that name their operator by chat id read the name in the row.
  const groupIdOf = (record) => record.groupId || record.id.replace(/^GROUP/, '')
  const tipNamer = createTipNamer({
    chat,
    remarkOf: (userId) => relations.cached?.(userId)?.remark ?? '',
    schedule: (fn, ms) => schedule(fn, ms),
    renamed: (groupId) => refreshPreview(`GROUP${groupId}`),
  })

  const unschedule = (id) => {
    if (id === null || id === undefined) return
    cancel(id)
    timers.delete(id)
  }

  // ---- merging ----

  function decorate(record) {
    if (needsCachedPreview(record)) previewFromCache(record)
    record.preview = previewText(record)
    if (record.kind === 'group' && record.lastMessageTipOperatorId && isSystemLastMessage(record))
      record.preview = tipNamer.preview(groupIdOf(record), record.lastMessageTipOperatorId, record.preview)
  }

  // The moderated text of a silently deleted last message never shows: the newest cached
  // message that may stands in, once the first page is there.
  function previewFromCache(record) {
    const cache = caches.read?.(record.id)
    const source = cachedPreviewSource(cache?.messages)
    if (source) {
      Object.assign(record, {
        previewBody: source.previewText.trim(),
        lastMessageIsSelf: source.isSelf === true,
        lastMessageIsRevoked: false,
        lastMessageSenderId: source.from ?? '',
        lastMessageSenderNick: source.nick ?? '',
        lastMessageSenderNameCard: source.nameCard ?? '',
        lastMessageFriendRemark: '',
        lastMessageTipOperatorId: source.tipOperatorId ?? '',
      })
      return
    }
    if (record.lastMessageIsSilentDeleted) record.previewBody = ''
    if (!cache?.initialized && caches.loadFirstPage) loadThenRefreshPreview(record.id)
  }

  // Once per conversation and account: a page that shows nothing usable stays as it is.
  let previewLoads = new Set()
  function loadThenRefreshPreview(id) {
    if (previewLoads.has(id)) return
    previewLoads.add(id)
    const mine = generation
    Promise.resolve()
      .then(() => caches.loadFirstPage(id))
      .then((result) => {
        if (mine === generation && result?.ok) refreshPreview(id)
      })
      .catch(() => {})
  }

  function refreshPreview(id, changes = {}) {
    const at = conversations.value.findIndex((record) => record.id === id)
    if (at < 0) return
    const record = { ...conversations.value[at], ...changes }
    decorate(record)
    const next = conversations.value.slice()
    next[at] = record
    conversations.value = next
  }

  function hideNoticeSenders(list) {
    const kept = []
    for (const record of list) {
      if (record.kind === 'c2c' && isHiddenPeer(record.userId)) {
        if (record.unread > 0) ops.markConversationAsRead(record.id)
        continue
      }
      kept.push(record)
    }
    return kept
  }

  // `removedIds`: conversations an incremental update says are gone.
  function apply(incoming, { full, removedIds = [] }) {
    if (full) state.listed = true
    const visible = hideNoticeSenders(incoming)
    let list = conversations.value
    if (removedIds.length) {
      const gone = new Set(removedIds)
      if (list.some((record) => gone.has(record.id))) list = list.filter((record) => !gone.has(record.id))
    }
    if (full || visible.length || list !== conversations.value) conversations.value = mergeConversations(list, visible, { full, now: now(), decorate })
    adoptServiceDrafts(visible)
    publishCounts()
  }

  // ---- paging ----

  async function loadFirstPage() {
    const mine = generation
    state.prefetchPhase = PHASE_TEXTS.list
    try {
      if (!(await pages.reload())) return
    } catch (failure) {
      if (failure !== UNREAD_PAGE) throw failure
      // Unread, not empty: the rows shown stay until a read succeeds.
      if (mine !== generation) return
      state.prefetchPhase = ''
      return requestSync(SYNC_RETRY_DELAY_MS)
    }
    await refreshTotalUnread()
    if (mine !== generation) return
    refreshPresence()
    if (conversations.value.length) await prefetchNewest()
    else state.prefetchPhase = ''
  }

  const loadMore = () =>
    pages.loadMore().catch((failure) => {
      if (failure !== UNREAD_PAGE) throw failure
      return false
    })

  // A new request replaces a pending one; syncs start at least 3 s apart.
  function requestSync(delayMs = SYNC_DEFAULT_DELAY_MS) {
    unschedule(syncTimer)
    const wait = Math.max(60, delayMs, SYNC_MIN_GAP_MS - (now() - lastSyncStartedAt))
    syncTimer = schedule(() => {
      syncTimer = null
      fullSync()
    }, wait)
  }

  async function fullSync() {
    const mine = generation
    lastSyncStartedAt = now()
    const collected = []
    let cursor = ''
    let reachedEnd = false
    for (;;) {
      const page = await chat.getConversationList({ cursor, count: SYNC_PAGE_SIZE })
      if (mine !== generation) return
      // A failed read says nothing about the rows: keep them all and sync again later.
      if (page.ok === false) return requestSync(SYNC_RETRY_DELAY_MS)
      const list = page.list ?? []
      collected.push(...list)
      if (page.finished === true || !page.nextCursor || (!cursor && !list.length)) {
        reachedEnd = true
        break
      }
      if (collected.length >= SYNC_MAX_RECORDS) break
      cursor = page.nextCursor
    }
    if (!collected.length && !conversations.value.length) return loadFirstPage()
    if (reachedEnd) return apply(collected, { full: true })
    // The sync stopped at its cap: rows older than all it covered were not asked about
    // and stay; one merge for both.
    const covered = new Set(collected.map((record) => record?.id))
    const oldest = collected
      .filter((record) => record && !record.pinned)
      .sort(compareConversations)
      .at(-1)
    const tail = oldest ? conversations.value.filter((record) => !covered.has(record.id) && !record.pinned && compareConversations(oldest, record) < 0) : []
    apply([...collected, ...tail], { full: true })
  }

  async function refreshTotalUnread() {
    const mine = generation
    const count = await chat.getTotalUnreadCount()
    if (mine === generation) setTotalUnread(count)
  }

  function setTotalUnread(count) {
    state.totalUnread = Math.max(0, Number(count) || 0)
    refreshBadge()
  }

  const atLeastZero = (value) => Math.max(0, Number(value) || 0)
  const platformUnread = () => atLeastZero(notices.unreadTotal.value)

  // The side navigation's badge and the tray's count: chat unread, the business notices'
  // and the community's interaction notices' unread.
  function refreshBadge() {
    events.emit('unreadChanged', state.totalUnread + platformUnread() + atLeastZero(communityNotices.unreadTotal.value))
    publishCounts()
  }

  // Each row's unread count for the tray's attention, told when any of them changes
  // (read here, on another device, or new).
  let publishedCounts = ''
  // While a business notice's count is asked for, the old count would take its popup row away.
  let noticesSettling = null
  function publishCounts() {
    if (noticesSettling) return
    // One string, no array per row: it is built for each page of a long list.
    let key = String(platformUnread())
    for (const record of conversations.value) if (record.unread > 0) key += `\n${record.id}\t${record.unread}`
    if (key === publishedCounts) return
    publishedCounts = key
    events.emit('unreadCountsChanged', { rows: conversations.value, platformUnread: platformUnread() })
  }

  // ---- message prefetch ----

  async function prefetchNewest() {
    const mine = generation
    const open = state.selectedId
    const ids = conversations.value.map((record) => record.id).filter((id) => !isLoaded(id))
    const order = open && ids.includes(open) ? [open, ...ids.filter((id) => id !== open)] : ids
    const first = order.slice(0, PREFETCH_NEWEST)
    Object.assign(state, { prefetching: true, prefetchPhase: PHASE_TEXTS.messages, prefetchDone: 0, prefetchTotal: first.length })
    const queue = [...first]
    const worker = async () => {
      while (queue.length && mine === generation && state.prefetching) {
        await prefetchOne(queue.shift())
        if (mine === generation) state.prefetchDone += 1
      }
    }
    await Promise.all(Array.from({ length: PREFETCH_PARALLEL }, worker))
    if (mine !== generation) return
    endPrefetchOverlay()
    unschedule(prefetchTimer)
    prefetchTimer = schedule(() => backgroundPrefetch(mine), BACKGROUND_PREFETCH_DELAY_MS)
  }

  function endPrefetchOverlay() {
    Object.assign(state, { prefetching: false, prefetchPhase: '' })
  }

  // One conversation at a time, for the rest of the list.
  async function backgroundPrefetch(mine) {
    prefetchTimer = null
    for (const record of conversations.value) {
      if (mine !== generation) return
      if (!isLoaded(record.id)) await prefetchOne(record.id)
    }
  }

  const isLoaded = (id) => loadedMessages.has(id) || caches.isSynced(id) === true

  async function prefetchOne(id) {
    try {
      if ((await caches.loadFirstPage(id)).ok) loadedMessages.add(id)
    } catch {
      // a later open loads it, as after a failed page
    }
  }

  function schedulePrefetch(ms) {
    unschedule(prefetchTimer)
    const mine = generation
    prefetchTimer = schedule(() => backgroundPrefetch(mine), ms)
  }

  // ---- drafts ----

  const draftsKey = () => DRAFTS_KEY_PREFIX + (store.get(StorageKeys.activeUserId) ?? '')

  function loadDrafts() {
    let parsed
    try {
      parsed = JSON.parse(store.get(draftsKey()) || '{}')
    } catch {
      parsed = {}
    }
    const drafts = {}
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
      for (const [id, value] of Object.entries(parsed)) if (typeof value === 'string' && value.trim()) drafts[id] = value
    }
    state.drafts = drafts
  }

  function saveDrafts() {
    if (Object.keys(state.drafts).length) store.set(draftsKey(), JSON.stringify(state.drafts))
    else store.remove(draftsKey())
  }

  function setDraft(id, draftText) {
    if (!id) return
    const value = typeof draftText === 'string' ? draftText : ''
    const drafts = { ...state.drafts }
    if (!value.trim()) delete drafts[id]
    else drafts[id] = value
    adoptedDrafts.add(id)
    if (drafts[id] !== state.drafts[id]) {
      state.drafts = drafts
      saveDrafts()
    }
    ops.setConversationDraft(id, value.trim() ? value : '')
  }

  function adoptServiceDrafts(records) {
    let changed = false
    const drafts = { ...state.drafts }
    for (const record of records) {
      if (adoptedDrafts.has(record.id)) continue
      adoptedDrafts.add(record.id)
      if (drafts[record.id] || record.id === state.selectedId) continue
      if (typeof record.draftText === 'string' && record.draftText.trim()) {
        drafts[record.id] = record.draftText
        changed = true
      }
    }
    if (changed) {
      state.drafts = drafts
      saveDrafts()
    }
  }

  // The draft of a conversation being opened: the local one, else the service's (once).
  async function draftFor(id) {
    if (state.drafts[id]) return state.drafts[id]
    if (adoptedDrafts.has(id)) return ''
    adoptedDrafts.add(id)
    const mine = generation
    const fetched = await ops.getConversationDraft(id).catch(() => '')
    if (mine !== generation || !fetched.trim() || state.drafts[id]) return state.drafts[id] ?? ''
    state.drafts = { ...state.drafts, [id]: fetched }
    saveDrafts()
    return fetched
  }

  // ---- selection ----

  // Opening a conversation reads it, also when it was open already (a popup row for the
  // conversation left open in the chats section).
  function select(id) {
    state.selectedId = id || ''
    const record = conversations.value.find((entry) => entry.id === id)
    if (record && record.unread > 0 && !locked()) {
      markRead(record.id)
      sendReceipts(record.id, () => caches.read?.(record.id)?.messages)
    }
    if (id) draftFor(id)
  }

  // What arrived in the open conversation while the user could not see it (another
  // section, another window in front, the lock screen) is read once it shows again.
  function readOpenInFront() {
    const open = state.selectedId
    const record = conversations.value.find((entry) => entry.id === open)
    if (!(record?.unread > 0) || !state.chatsVisible || !windowActive()) return
    markRead(open)
    sendReceipts(open, () => caches.read?.(open)?.messages)
  }

  function sendReceipts(id, records) {
    chat.scheduleSendReadReceipts?.(
      readReceiptContext({ conversationId: id, loginUserId: chat.getLoginUserId?.() ?? '', records, allowed: receiptsAllowed() }),
      120,
    )
  }

  // The chats section tells whether it shows the open conversation.
  function setChatsVisible(shown) {
    state.chatsVisible = shown === true
    if (shown === true) readOpenInFront()
  }

  function markRead(id) {
    const list = conversations.value
    const at = list.findIndex((record) => record.id === id)
    if (at >= 0 && list[at].unread > 0) {
      const next = list.slice()
      next[at] = { ...list[at], unread: 0, atMe: false, atAll: false, atInfoList: [] }
      conversations.value = next
      events.emit('conversationRead', id)
      publishCounts()
    }
    return reportRead(id)
  }

  // One read report per conversation in flight: asked again meanwhile (a burst of messages
  // into the open conversation), it is sent once more when the one out returns.
  const reading = new Map() // id -> { done, again }
  function reportRead(id) {
    const out = reading.get(id)
    if (out) {
      out.again = true
      return out.done
    }
    const entry = { again: false, done: null }
    entry.done = Promise.resolve(ops.markConversationAsRead(id)).finally(() => {
      reading.delete(id)
      if (entry.again) reportRead(id)
    })
    reading.set(id, entry)
    return entry.done
  }

  // ---- presence ----

  function refreshPresence({ force = false } = {}) {
    if (presenceRun) return presenceRun
    presenceRun = runPresence(force).finally(() => (presenceRun = null))
    return presenceRun
  }

  async function runPresence(force) {
    const mine = generation
    if (!presenceAllowed()) return dropPresence()
    state.presenceOn = true
    const wanted = new Set(presenceIds(conversations.value, friendIds()))
    if (!wanted.size) {
      if (subscribed.size) await ops.unsubscribeAllUserStatus().catch(() => {})
      subscribed = new Set()
      return
    }
    const same = wanted.size === subscribed.size && [...wanted].every((id) => subscribed.has(id))
    if (!force && same && now() - presenceRefreshedAt < PRESENCE_FRESH_MS) return
    try {
      const statuses = await ops.getUserStatus([...wanted])
      if (mine !== generation) return
      applyStatuses(statuses)
      const removed = [...subscribed].filter((id) => !wanted.has(id))
      const added = [...wanted].filter((id) => !subscribed.has(id))
      if (removed.length) await ops.unsubscribeUserStatus(removed)
      if (added.length) await ops.subscribeUserStatus(added)
      if (mine !== generation) return
      subscribed = wanted
      presenceRefreshedAt = now()
    } catch {
      // presence stays as it was
    }
  }

  async function dropPresence() {
    const had = subscribed.size > 0
    subscribed = new Set()
    presenceRefreshedAt = -Infinity
    state.presenceOn = false
    presence.value = new Map()
    if (conversations.value.some((record) => record.online || record.onlineLabel)) {
      conversations.value = conversations.value.map((record) => (record.online || record.onlineLabel ? { ...record, online: false, onlineLabel: '' } : record))
    }
    if (had) await ops.unsubscribeAllUserStatus().catch(() => {})
  }

  function applyStatuses(statuses) {
    if (!state.presenceOn || !Array.isArray(statuses) || !statuses.length) return
    const deviceModel = deviceModelAllowed()
    const byUser = new Map(statuses.map((status) => [status.userID, status]))
    const known = new Map(presence.value)
    for (const [userId, status] of byUser)
      known.set(userId, { online: ops.isOnlineUserStatus(status.statusType), label: presenceLabel(status, { deviceModel }) })
    presence.value = known
    let changed = false
    const next = conversations.value.map((record) => {
      const status = record.kind === 'c2c' ? byUser.get(record.userId) : undefined
      if (!status) return record
      const online = ops.isOnlineUserStatus(status.statusType)
      const onlineLabel = presenceLabel(status, { deviceModel })
      if (record.online === online && record.onlineLabel === onlineLabel) return record
      changed = true
      return { ...record, online, onlineLabel }
    })
    if (changed) conversations.value = next
  }

  // ---- new messages ----

  // The rows, the read mark of the open conversation and the business notices; the
  // message cache and the gift rewards hear the chat client themselves, notify hears
  // 'messagesApplied' once the rows are as this batch left them.
  function onMessagesReceived(records) {
    if (!Array.isArray(records) || !records.length) return
    followAccount()
    dropDeletedPreviews(records.filter((record) => record.isSilentDeleted))
    const messages = records.filter((record) => !record.isSilentDeleted && !record.isTypingStatus)
    if (!messages.length) return
    const byConversation = new Map()
    for (const message of messages) {
      if (!byConversation.has(message.conversationID)) byConversation.set(message.conversationID, [])
      byConversation.get(message.conversationID).push(message)
    }
    const open = state.selectedId
    const readOpen = byConversation.has(open) && state.chatsVisible && windowActive()
    for (const [id, list] of byConversation) bumpRow(id, list, { read: id === open && readOpen })
    if (readOpen) {
      markRead(open)
      sendReceipts(open, () => byConversation.get(open))
    }
    const arrived = messages.filter((message) => message.isPlatformNotice)
    if (arrived.length) {
      const settling = Promise.resolve(notices.bumpNoticeRevision()).finally(() => {
        if (noticesSettling !== settling) return
        noticesSettling = null
        publishCounts()
      })
      noticesSettling = settling
      for (const id of new Set(arrived.map((message) => message.conversationID))) ops.markConversationAsRead(id)
    }
    events.emit('messagesApplied', { messages, rows: conversations.value, platformUnread: platformUnread() })
    requestSync(80)
  }

  // A silently deleted message that was a row's last leaves its preview; the message
  // cache drops it in its own listener, so the row is rebuilt a turn later.
  function dropDeletedPreviews(deleted) {
    for (const message of deleted) {
      const record = conversations.value.find((entry) => entry.id === message.conversationID)
      if (!record || (message.timestampMs ?? 0) < record.sortTimeMs) continue
      const mine = generation
      schedule(() => mine === generation && refreshPreview(record.id, { lastMessageIsSilentDeleted: true }), 0)
    }
  }

  // The row of a conversation that just got messages goes to the top at once; the sync
  // that follows brings the service's own record.
  function bumpRow(id, list, { read }) {
    const existing = conversations.value.find((record) => record.id === id)
    const newest = list.reduce((a, b) => ((b.timestampMs ?? 0) >= (a.timestampMs ?? 0) ? b : a))
    if (!existing) return
    if (existing.kind === 'c2c' && isHiddenPeer(existing.userId)) return
    const incoming = list.filter((message) => !message.isSelf).length
    const record = {
      ...existing,
      previewBody: newest.previewText ?? '',
      sortTimeMs: Math.max(existing.sortTimeMs, newest.timestampMs ?? now()),
      unread: read ? 0 : existing.unread + incoming,
      lastMessageType: newest.type ?? '',
      lastMessageStatus: newest.status ?? 'success',
      lastMessageIsSelf: newest.isSelf === true,
      lastMessagePeerRead: false,
      lastMessageIsRevoked: newest.isRevoked === true,
      lastMessageIsSilentDeleted: false,
      lastMessageSenderId: newest.from ?? '',
      lastMessageSenderNick: newest.nick ?? '',
      lastMessageSenderNameCard: newest.nameCard ?? '',
      lastMessageFriendRemark: '',
      lastMessageTipOperatorId: newest.tipOperatorId ?? '',
      lastMessageIsWeakSignal: false,
    }
    record.time = timeLabel(record.sortTimeMs, now())
    decorate(record)
    conversations.value = placeConversation(conversations.value, record)
    publishCounts()
  }

  // ---- conversation actions ----

  const peerOf = (record) => {
    if (record.kind !== 'c2c' || !record.userId) throw new Error('暂不支持该操作')
    return record.userId
  }
  const groupOf = (record) => {
    if (record.kind !== 'group') throw new Error('暂不支持该操作')
    return record.groupId || record.id.replace(/^GROUP/, '')
  }
  // The peer's relation record, fetched when missing or stale.
  async function relationFor(record) {
    const found = await relations.relationOf(peerOf(record))
    if (!found) throw new Error('用户信息缺失，请稍后重试')
    return found
  }
  // A relation call on the peer, then that user's relation and the friends list again.
  const relationAction = (run) => async (record, options) => {
    const relation = await relationFor(record)
    await run(relation, options, record)
    await relations.reloadRelation(relation.imUserId)
  }
  // The row leaves the list: the service's conversation, the cached messages, the selection.
  async function dropConversation(record, { strict }) {
    try {
      await ops.deleteConversation(record.id)
    } catch (error) {
      if (strict) throw error
      console.warn('[conversations] deleting the conversation failed', error)
    }
    loadedMessages.delete(record.id)
    conversations.value = conversations.value.filter((entry) => entry.id !== record.id)
    if (state.selectedId === record.id) state.selectedId = ''
  }
  const setMuted = (record, muted) => ops.setConversationMuted(record, muted)
  const leaveGroup = (leave) => async (record) => {
    await leave(groupOf(record))
    await dropConversation(record, { strict: false })
    schedule(() => relations.refreshGroups(), 80)
  }

  const actions = {
    pin: (record) => ops.pinConversation(record.id, true),
    unpin: (record) => ops.pinConversation(record.id, false),
    mute: (record) => setMuted(record, true),
    unmute: (record) => setMuted(record, false),
    clear: async (record) => {
      await ops.clearHistoryMessage(record.id)
      loadedMessages.delete(record.id)
    },
    delete: (record) => dropConversation(record, { strict: true }),
    'mark-read': (record) => markRead(record.id),
    follow: relationAction((relation) => repository.follow(relation.userId)),
    unfollow: relationAction((relation) => repository.unfollow(relation.userId)),
    'set-care': relationAction((relation) => repository.setCare(relation.userId, true)),
    'unset-care': relationAction((relation) => repository.setCare(relation.userId, false)),
    // From the close-friends filter: only on a relation already known.
    uncare: async (record) => {
      const relation = relations.cached(peerOf(record))
      if (!relation) throw new Error('密友资料尚未同步，请稍后重试')
      await repository.setCare(relation.userId, false)
      await relations.reloadRelation(relation.imUserId)
    },
    'set-remark': relationAction((relation, options) => {
      if (typeof options?.remark !== 'string') throw new Error('请填写备注')
      return repository.updateRemark(relation.userId, options.remark)
    }),
    block: relationAction(async (relation, options, record) => {
      await Promise.resolve()
        .then(() => setMuted(record, false))
        .catch(() => {})
      await repository.block(relation.userId)
      await dropConversation(record, { strict: false })
    }),
    unblock: relationAction((relation) => repository.unblock(relation.userId)),
    report: async (record) => {
      const userId = peerOf(record)
      const relation = relations.cached(userId)
      raiseEvent(REPORT_DIALOG_OPEN_EVENT, {
        sceneType: 'CHAT',
        targetPublicUserId: relation?.userId || userId,
        targetDisplayName: record.title || relation?.nickname || userId,
        conversationId: `c2c_${userId}`,
      })
    },
    'quit-group': leaveGroup((groupId) => chat.quitGroup(groupId)),
    'dismiss-group': leaveGroup((groupId) => groups.dissolve(groupId)),
  }
  const SYNC_AFTER = { pin: 80, unpin: 80, mute: 80, unmute: 80, clear: 120, delete: 80, 'mark-read': 80, block: 80, 'quit-group': 80, 'dismiss-group': 80 }
  const SUCCESS_TEXTS = {
    clear: '聊天记录已清空',
    follow: '已关注',
    unfollow: '已取消关注',
    'set-care': '已添加密友',
    'unset-care': '已取消密友',
    uncare: '已取消密友',
    block: '操作成功',
    unblock: '操作成功',
    'set-remark': '备注已更新',
    'quit-group': '操作成功',
    'dismiss-group': '操作成功',
  }
  const FAILURE_TEXTS = { unfollow: '取消关注失败', block: '拉黑失败', unblock: '取消拉黑失败', 'set-remark': '设置备注失败' }

  /**
   * Runs an action on a listed conversation; `options` carries what the action needs
   * beyond the row ({ remark } of "set-remark"). Answers {ok, message}: the toast text of
   * a success (or ''), or the error text of a failure. A failed action keeps the row.
   */
  async function runAction(action, conversationId, options = {}) {
    const record = conversations.value.find((entry) => entry.id === conversationId)
    if (!Object.hasOwn(actions, action)) return { ok: false, message: '暂不支持该操作' }
    if (!record) return { ok: false, message: '会话不存在或已删除' }
    try {
      await actions[action](record, options)
      if (['pin', 'unpin', 'mute', 'unmute'].includes(action)) {
        const flag = action === 'pin' || action === 'unpin' ? { pinned: action === 'pin' } : { muted: action === 'mute' }
        const current = conversations.value.find((entry) => entry.id === record.id)
        if (current) conversations.value = placeConversation(conversations.value, { ...current, ...flag })
      }
      if (SYNC_AFTER[action]) requestSync(SYNC_AFTER[action])
      return { ok: true, message: SUCCESS_TEXTS[action] ?? '' }
    } catch (error) {
      return { ok: false, message: (error instanceof Error && error.message) || FAILURE_TEXTS[action] || '操作失败' }
    }
  }

  // ---- chat client callbacks and lifecycle ----

  // `update.incremental`: the records are only the conversations that changed (and
  // `update.removedIds` those deleted); otherwise they are the service's whole list.
  function onConversationsChanged(records, update = {}) {
    followAccount()
    const list = Array.isArray(records) ? records : []
    const removedIds = Array.isArray(update?.removedIds) ? update.removedIds : []
    const has = list.length > 0 || removedIds.length > 0
    if (update?.incremental === true) {
      if (has) apply(list, { full: false, removedIds })
    } else if (has) apply(list, { full: true })
    schedulePrefetch(has ? 220 : 120)
    requestSync(has ? 640 : 200)
    refreshPresence()
  }

  // Another chat account signed in under the running list: nothing of the last one stays.
  function followAccount() {
    const account = chat.getLoginUserId?.() ?? ''
    if (account && state.account && account !== state.account) bindAccount(account)
  }

  function bindAccount(account) {
    if (state.account === account) return false
    reset()
    state.account = account
    loadDrafts()
    return true
  }

  // Subscribes to the chat client and loads the first page; answers the unbinding.
  function start() {
    const account = chat.getLoginUserId?.() ?? ''
    bindAccount(account)
    const unsubscribe = [
      chat.on('conversationsChanged', onConversationsChanged),
      chat.on('conversationSyncCompleted', () => state.prefetching && endPrefetchOverlay()),
      chat.on('totalUnreadChanged', setTotalUnread),
      chat.on('userStatusUpdated', applyStatuses),
      chat.on('messageReceived', onMessagesReceived),
      followLock((isLocked) => !isLocked && readOpenInFront()),
      // A reloaded mutual list may name friends whose presence nobody asked for yet.
      watch(
        () => relations.state?.friends,
        () => refreshPresence(),
      ),
    ]
    const onInvalidated = () => reset()
    const onFront = () => readOpenInFront()
    // Back from hidden: what changed meanwhile is synced.
    const onVisible = () => {
      if (document.visibilityState !== 'visible') return
      requestSync(VISIBLE_SYNC_DELAY_MS)
      readOpenInFront()
    }
    if (typeof window !== 'undefined') {
      window.addEventListener(SESSION_INVALIDATED_EVENT, onInvalidated)
      window.addEventListener('focus', onFront)
      document.addEventListener('visibilitychange', onVisible)
    }
    detach = () => {
      for (const stop of unsubscribe) stop()
      if (typeof window !== 'undefined') {
        window.removeEventListener(SESSION_INVALIDATED_EVENT, onInvalidated)
        window.removeEventListener('focus', onFront)
        document.removeEventListener('visibilitychange', onVisible)
      }
    }
    const loading = loadFirstPage()
    return { loading, stop }
  }

  function stop() {
    detach?.()
    detach = null
    reset()
  }

  // Everything of the signed-in account goes: rows, drafts state, counters, presence.
  function reset() {
    generation += 1
    pages.reset()
    for (const id of timers) cancel(id)
    timers = new Set()
    syncTimer = null
    prefetchTimer = null
    if (subscribed.size) ops.unsubscribeAllUserStatus().catch(() => {})
    subscribed = new Set()
    presenceRefreshedAt = -Infinity
    presenceRun = null
    adoptedDrafts = new Set()
    loadedMessages = new Set()
    lastSyncStartedAt = -Infinity
    conversations.value = []
    publishedCounts = ''
    previewLoads = new Set()
    presence.value = new Map()
    tipNamer.reset()
    Object.assign(state, emptyList())
    events.emit('reset')
    events.emit('unreadChanged', 0)
  }

  return {
    conversations,
    state,
    // A watched user's presence, null while presence is off or not yet known.
    presenceOf: (userId) => (state.presenceOn ? (presence.value.get(userId) ?? null) : null),
    start,
    stop,
    reset,
    bindAccount,
    loadFirstPage,
    loadMore,
    requestSync,
    fullSync,
    select,
    setChatsVisible,
    readOpenInFront,
    setDraft,
    draftFor,
    markRead,
    refreshPresence,
    applyStatuses,
    onMessagesReceived,
    onConversationsChanged,
    runAction,
    refreshBadge,
  }
}

export const conversationListStore = createConversationListStore()
