/*
 * The chat client of this window: the one object through which the page talks to the
 * chat service. It loads the SDK layer on first use (only when the deployment has a
 * chat application id), signs in and out, keeps the sign-in alive when the signature
 * expires, turns the SDK's events into its own (on(event, fn)), takes realtime
 * signals out of the message stream, batches read receipts and lists conversations and
 * messages page by page. Reading and listing never throw; they answer empty results.
 */
import { renewSessionCredentials } from '../../api/http.js'
import { IM_KICKED_EVENT, raisePageEvent } from '../../app/events.js'
import { frontendDebugLog } from '../../app/shell.js'
import { StorageKeys, storage } from '../../app/storage.js'
import { chatBootstrapConfig } from './bootstrapConfig.js'
import { groupTipOperationType } from './displayTexts.js'
import { IM_INIT_FAILED } from './errorTexts.js'
import { groupKinds } from './groupKinds.js'
import { groupOperations } from './imGroups.js'
import { reportUnusualPayload } from './imDiagnostics.js'
import { messagingOperations } from './imMessaging.js'
import {
  attributesGroupId,
  blacklistUserIds,
  eventMessages,
  finishedFlag,
  firstCursor,
  followUserIds,
  groupReadReceipts,
  listIn,
  normalizeGroups,
  normalizeProfiles,
  normalizeStatuses,
  replyData,
  unreadCountIn,
} from './imReplies.js'
import { realtimeSignalOfMessage } from './payloads/signals.js'
import { emitRealtimeReconnected, emitRealtimeSignal } from './realtimeBus.js'
import { ELEMENT_TYPES, normalizeConversations, normalizeMessage, normalizeMessages } from './records/index.js'
import { mergedSource, payloadOf } from './records/source.js'
import { createEmitter } from '../emitter.js'
import { isPlainObject, text } from '../readers.js'
import { loadChatSdk, loadUploadPlugin } from './sdk/load.js'

export { IM_INIT_FAILED }
export const KICKED_REASON = '你的账号已在其他设备登录，当前设备已下线'
export const CREDENTIALS_EXPIRED_REASON = '登录凭据已过期且无法刷新，请重新登录'
export const UPLOAD_PLUGIN_NAME = 'tim-upload-plugin'
export const LOGIN_LOG_SCOPE = 'im-service-login'
export const SDK_READY_WAIT_MS = 5000
export const CONVERSATION_PAGE_SIZE = 40
export const READ_RECEIPT_DELAY_MS = 200
// Conversation list updates past the first go out at most once per window, gathered;
// the window stretches to this many times what the last delivery took, so long lists on a
// slow machine keep the thread mostly free for messages.
export const CONVERSATION_LIST_WINDOW_MS = 250
export const CONVERSATION_LIST_WINDOW_FACTOR = 5
export const FIND_MESSAGE_PAGES = 120
export const FIND_MESSAGE_MAX_PAGES = 400
// Waits before the 1st..4th renewal retry after a successful renewal; later ones wait the last.
export const USER_SIG_RETRY_DELAYS_MS = Object.freeze([5000, 15000, 30000, 60000])
export const USER_SIG_RETRY_LATER_MS = 120000

const SYSTEM_CONVERSATION = '@TIM#SYSTEM'
const CHANNEL_GROUP_TYPE = 'AVChatRoom'
const ALREADY_MEMBER = 10013
const SIG_ERROR_CODES = new Set([70001, 70002])
// Tips that change a group's admins, profile or member state.
const GROUP_TIP_NOTICE_TYPES = new Set([4, 5, 6, 7, 10, 11])
const FOLLOW_EVENTS = { MY_FOLLOWERS_LIST_UPDATED: 'followers', MY_FOLLOWING_LIST_UPDATED: 'following', MUTUAL_FOLLOWERS_LIST_UPDATED: 'mutual' }

// Everything the chat client tells its listeners, through on(event, fn):
export const IM_EVENTS = Object.freeze([
  'conversationsChanged', // (records, {incremental, removedIds}?)
  'conversationSyncCompleted', // ()
  'selfProfileUpdated', // ()
  'profilesUpdated', // (profiles)
  'userStatusUpdated', // (statuses)
  'groupListUpdated', // (groups)
  'groupTipChanged', // (groupId, operationType)
  'groupReadReceipt', // (receipts)
  'groupApplicationChanged', // ()
  'groupProfileUpdated', // (groupId): this page changed the group; its open views reload
  'followListUpdated', // ({kind, userIDs, isAdd})
  'blacklistUpdated', // ({userIDs})
  'totalUnreadChanged', // (count)
  'messageReceived', // (records)
  'messageUpdated', // (records)
])

// The conversations a pushed update changed, when the update names them.
const changesIn = (event) => {
  const changed = event?.changedConversationList ?? event?.data?.changedConversationList
  return Array.isArray(changed) ? changed : null
}
const errorText = (error) => (error instanceof Error ? error.message : text(error?.message) || String(error))
const isOffline = () => typeof navigator !== 'undefined' && navigator.onLine === false
const messageIdOf = (message) => text(message?.ID) || text(message?.msgID)

function groupIdOfMessage(message) {
  const source = mergedSource(message)
  const payload = payloadOf(source)
  return (
    text(source.groupID) ||
    text(source.groupId) ||
    text(payload.groupProfile?.groupID) ||
    text(payload.groupID) ||
    (/^GROUP/.test(text(source.conversationID)) ? text(source.conversationID).replace(/^GROUP/, '') : '')
  )
}

/**
 * deps (all optional; the page's own services by default):
 *   loadSdk()                 the SDK module ({create, EVENT, TYPES})
 *   loadUploadPlugin()        the upload plug-in
 *   appId()                   the chat application id
 *   sdkOptions                further options of `create` (socket address, socket class)
 *   renewSessionCredentials() true after new credentials were stored, false when the sign-in ended; throws otherwise
 *   storage                   the key/value mirror (get)
 *   debugLog(text)            the shell's diagnostic log
 *   raiseEvent(name, detail)  a window event of this page
 */
export class ImService {
  constructor(deps = {}) {
    this.deps = {
      loadSdk: loadChatSdk,
      loadUploadPlugin,
      appId: () => chatBootstrapConfig().imSdkAppId,
      sdkOptions: {},
      renewSessionCredentials,
      storage,
      debugLog: frontendDebugLog,
      raiseEvent: raisePageEvent,
      ...deps,
    }
    this.sdkModule = null
    this.tim = null
    this.uploadPluginRegistered = false
    this.eventsBound = false
    this.initialized = false
    this.loggedIn = false
    this.sdkReady = false
    this.loginUserId = ''
    // The signature the chat session signed in with.
    this.loginUserSig = ''
    this.userStatusCapabilityUnsupported = false
    this.sdkReadyPromise = null
    this.readyWaiters = []
    this.renewingUserSig = null
    this.userSigRetryTimer = null
    this.userSigRetryAttempt = 0
    this.realtimeChannelRefs = new Map()
    this.realtimeChannelIds = new Set()
    this.readReceiptTimer = null
    this.sentReadReceiptMsgIds = new Set()
    this.conversationListTimer = null
    this.pendingConversationList = null
    // Bumped by logout: work begun for an earlier sign-in must not sign the SDK in again.
    this.sessionGeneration = 0
    this.uploadPluginLoading = null

    this.events = createEmitter({ name: 'imService', events: IM_EVENTS })
  }

  // on(event, fn) for any of IM_EVENTS; answers the unsubscribe.
  on(event, listener) {
    return this.events.on(event, listener)
  }

  // ---- getters ----

  get isInitialized() {
    return this.initialized
  }
  get isLoggedIn() {
    return this.loggedIn
  }
  getTimInstance() {
    return this.tim
  }
  getLoginUserId() {
    return this.loginUserId
  }

  // ---- start ----

  async init() {
    const appId = Number(this.deps.appId())
    if (!(appId > 0)) {
      this.initialized = false
      return false
    }
    try {
      const module = await this.deps.loadSdk()
      this.sdkModule ??= module
      const create = this.sdkModule.create ?? this.sdkModule.default?.create
      // Checked and made in one step after the await: one instance however many inits overlap.
      if (!this.tim) {
        this.tim = create({ SDKAppID: appId, ...this.deps.sdkOptions })
        this.tim.setLogLevel?.(1)
      }
      await this.#registerUploadPlugin()
      this.sdkReadyPromise ??= this.sdkReady ? Promise.resolve() : new Promise((resolve) => this.readyWaiters.push(resolve))
      this.#bindEvents()
      this.initialized = true
      return true
    } catch (error) {
      console.warn('[imService] init failed', error)
      this.initialized = false
      return false
    }
  }

  // Without the plug-in the client still works, only media uploads fail.
  async #registerUploadPlugin() {
    if (this.uploadPluginRegistered) return
    this.uploadPluginLoading ??= (async () => {
      try {
        const plugin = await this.deps.loadUploadPlugin()
        this.tim.registerPlugin({ [UPLOAD_PLUGIN_NAME]: plugin })
        this.uploadPluginRegistered = true
      } catch {
        // not reported: retried by the next init
      } finally {
        this.uploadPluginLoading = null
      }
    })()
    await this.uploadPluginLoading
  }

  #bindEvents() {
    if (this.eventsBound) return
    const EVENT = this.sdkModule.EVENT ?? this.sdkModule.default?.EVENT ?? {}
    const handlers = {
      SDK_READY: () => this.#onSdkReady(),
      SDK_NOT_READY: () => {
        this.loggedIn = false
      },
      CONVERSATION_LIST_UPDATED: (event) => this.#onConversationListUpdated(event),
      TOTAL_UNREAD_MESSAGE_COUNT_UPDATED: (event) => this.#onTotalUnread(event),
      PROFILE_UPDATED: (event) => this.#onProfilesUpdated(event?.data),
      USER_STATUS_UPDATED: (event) => {
        const statuses = normalizeStatuses(event?.data)
        if (statuses.length) this.events.emit('userStatusUpdated', statuses)
      },
      GROUP_LIST_UPDATED: (event) => this.#onGroupListUpdated(event?.data),
      GROUP_ATTRIBUTES_UPDATED: (event) => this.#onGroupAttributesUpdated(event?.data),
      GROUP_APPLICATION_LIST_UPDATED: () => this.events.emit('groupApplicationChanged'),
      BLACKLIST_UPDATED: (event) => this.events.emit('blacklistUpdated', { userIDs: blacklistUserIds(event?.data) }),
      MESSAGE_RECEIVED: (event) => this.#onMessagesReceived(eventMessages(event?.data)),
      MESSAGE_MODIFIED: (event) => {
        const messages = eventMessages(event?.data)
        for (const message of messages) reportUnusualPayload('modified', 'message modified', message, 2)
        this.#notifyGroupTips(messages)
        this.events.emit('messageUpdated', this.#normalizeEventMessages(messages))
      },
      MESSAGE_REVOKED: (event) => {
        const messages = eventMessages(event?.data)
        for (const message of messages) reportUnusualPayload('revoked', 'message revoked', message, 2)
        this.events.emit('messageUpdated', this.#normalizeEventMessages(messages))
      },
      MESSAGE_READ_BY_PEER: (event) => this.events.emit('messageUpdated', this.#normalizeEventMessages(eventMessages(event?.data))),
      MESSAGE_READ_RECEIPT_RECEIVED: (event) => {
        const receipts = groupReadReceipts(event?.data)
        if (receipts.length) this.events.emit('groupReadReceipt', receipts)
      },
      KICKED_OUT: () => this.#invalidate(KICKED_REASON),
      SIG_EXPIRED: () => this.onUserSigExpired(),
      ERROR: (event) => {
        if (SIG_ERROR_CODES.has(Number(event?.data?.code))) this.onUserSigExpired()
      },
    }
    for (const [kind, name] of Object.entries(FOLLOW_EVENTS)) {
      handlers[kind] = (event) => {
        const userIDs = followUserIds(event?.data)
        if (userIDs.length) this.events.emit('followListUpdated', { kind: name, userIDs, isAdd: event?.data?.isAdd === true })
      }
    }
    for (const [key, handler] of Object.entries(handlers)) {
      if (EVENT[key]) this.tim.on(EVENT[key], handler)
    }
    this.eventsBound = true
  }

  async #ensureClient() {
    if (!this.initialized && !(await this.init())) return false
    return Boolean(this.tim)
  }

  // ---- sign-in ----

  #log(phase, fields = {}) {
    try {
      Promise.resolve(this.deps.debugLog(JSON.stringify({ scope: LOGIN_LOG_SCOPE, phase, ...fields }))).catch(() => {})
    } catch {
      // logging is best effort
    }
  }

  async login(userId, userSig) {
    const id = text(userId)
    const sig = text(userSig)
    this.#log('start', { userId: id, hasUserSig: sig !== '', initialized: this.initialized, hasTim: Boolean(this.tim) })
    if (!this.initialized) {
      const ok = await this.init()
      this.#log('init-result', { ok })
      if (!ok) return false
    }
    if (!id || !sig) {
      this.loggedIn = false
      this.#log('invalid-credential')
      return false
    }
    try {
      await this.tim.login({ userID: id, userSig: sig })
      await this.waitForSdkReady(SDK_READY_WAIT_MS)
      this.loginUserId = id
      this.loginUserSig = sig
      this.loggedIn = true
      this.#log('success')
      return true
    } catch (error) {
      this.loginUserId = ''
      this.loginUserSig = ''
      this.loggedIn = false
      this.#log('failed', { error: errorText(error) })
      return false
    }
  }

  async logout() {
    this.sessionGeneration += 1
    this.clearReadReceiptState()
    this.#clearConversationListWindow()
    this.#clearUserSigRetry()
    try {
      if (typeof this.tim?.logout === 'function') await this.tim.logout()
    } catch {
      // signed out locally either way
    }
    this.loginUserId = ''
    this.loginUserSig = ''
    this.loggedIn = false
  }

  // Resolves true once the SDK is ready, false when `timeoutMs` passed first.
  waitForSdkReady(timeoutMs = SDK_READY_WAIT_MS) {
    if (this.sdkReady) return Promise.resolve(true)
    if (!this.sdkReadyPromise) return Promise.resolve(false)
    let timer
    const timeout = new Promise((resolve) => {
      timer = setTimeout(() => resolve(false), Math.max(0, Number(timeoutMs) || 0))
    })
    return Promise.race([this.sdkReadyPromise.then(() => true), timeout]).finally(() => clearTimeout(timer))
  }

  #onSdkReady() {
    this.sdkReady = true
    for (const resolve of this.readyWaiters.splice(0)) resolve()
    // The service forgets room memberships across reconnects: join the channels again.
    const joins = [...this.realtimeChannelRefs.keys()].map((groupId) => this.#joinChannelRoom(groupId))
    Promise.allSettled(joins).then(() => emitRealtimeReconnected())
  }

  #invalidate(reason) {
    this.loggedIn = false
    this.deps.raiseEvent(IM_KICKED_EVENT, { reason })
  }

  // ---- signature renewal ----

  onUserSigExpired() {
    if (this.renewingUserSig) return this.renewingUserSig
    this.renewingUserSig = this.#renewUserSig().finally(() => {
      this.renewingUserSig = null
    })
    return this.renewingUserSig
  }

  async #renewUserSig() {
    const generation = this.sessionGeneration
    const storedCredentials = () => ({
      userSig: text(this.deps.storage.get(StorageKeys.userSig)),
      userId: text(this.deps.storage.get(StorageKeys.imUserId)) || this.loginUserId,
    })
    // A request's token refresh may have stored a newer signature since the session signed
    // in: that one is tried first, and the marketplace is asked only when it fails too.
    const stored = storedCredentials()
    if (stored.userSig && stored.userId && stored.userSig !== this.loginUserSig && this.tim) {
      try {
        if (await this.#signInAgain(stored, generation)) this.userSigRetryAttempt = 0
        return
      } catch {
        if (generation !== this.sessionGeneration) return
      }
    }
    let renewed
    try {
      renewed = await this.deps.renewSessionCredentials()
    } catch {
      if (generation === this.sessionGeneration) this.#scheduleUserSigRetry()
      return
    }
    // Signed out meanwhile: nothing of that sign-in to keep alive.
    if (generation !== this.sessionGeneration) return
    this.userSigRetryAttempt = 0
    const renewedCredentials = storedCredentials()
    if (!renewed || !renewedCredentials.userSig || !renewedCredentials.userId || !this.tim) {
      this.#invalidate(CREDENTIALS_EXPIRED_REASON)
      return
    }
    try {
      await this.#signInAgain(renewedCredentials, generation)
    } catch {
      if (generation === this.sessionGeneration) this.#invalidate(CREDENTIALS_EXPIRED_REASON)
    }
  }

  // The chat session signed in again; false when the sign-in ended meanwhile. Only login
  // sets the flag otherwise; an SDK that went not-ready before the expiry would leave the
  // session signed out for good.
  async #signInAgain({ userId, userSig }, generation) {
    await this.tim.login({ userID: userId, userSig })
    if (generation !== this.sessionGeneration) return false
    this.loginUserId = userId
    this.loginUserSig = userSig
    this.loggedIn = true
    return true
  }

  #scheduleUserSigRetry() {
    this.#clearUserSigRetry()
    const attempt = this.userSigRetryAttempt
    const delay = USER_SIG_RETRY_DELAYS_MS[attempt] ?? USER_SIG_RETRY_LATER_MS
    this.userSigRetryAttempt = attempt + 1
    this.userSigRetryTimer = setTimeout(() => {
      this.userSigRetryTimer = null
      if (!this.tim || !text(this.deps.storage.get(StorageKeys.refreshToken))) return
      if (isOffline()) this.#scheduleUserSigRetry()
      else this.onUserSigExpired()
    }, delay)
  }

  #clearUserSigRetry() {
    if (this.userSigRetryTimer !== null) clearTimeout(this.userSigRetryTimer)
    this.userSigRetryTimer = null
  }

  // ---- events ----

  #normalizeEventMessages(messages) {
    return normalizeMessages(messages, { loginUserId: this.loginUserId, includeTypingStatus: true, includeSilentDeleted: true })
  }

  #normalizeConversationList(list) {
    const records = normalizeConversations(list, {
      loginUserId: this.loginUserId,
      realtimeChannelIds: this.realtimeChannelRefs,
      rememberGroupKind: groupKinds.remember,
    })
    // A last message that gave no preview is a snapshot shape the records do not know yet.
    const snapshots = new Map()
    for (const entry of list) {
      if (isPlainObject(entry) && !snapshots.has(text(entry.conversationID))) snapshots.set(text(entry.conversationID), entry.lastMessage)
    }
    for (const record of records) {
      const snapshot = snapshots.get(record.id)
      if (!record.preview && isPlainObject(snapshot) && Object.keys(snapshot).length) {
        reportUnusualPayload('lastMessageSnapshot', 'conversation last message without preview', snapshot)
      }
    }
    return records
  }

  // Every update carries the whole list; after a push it also names the conversations that
  // changed, and only those go on (normalizing thousands per message would hold the page).
  // A completed sync, or an update without its changes, goes on whole. The first update
  // after a quiet window goes out at once; later ones wait for the window's end, their
  // changes gathered by conversation (a whole list waiting makes them moot).
  #onConversationListUpdated(event) {
    const synced = event?.isSyncCompleted === true || event?.data?.isSyncCompleted === true
    const changed = synced ? null : changesIn(event)
    const waiting = this.pendingConversationList
    let next
    if (!changed) next = { event, synced: synced || waiting?.synced === true, changes: null }
    else if (waiting && !waiting.changes) next = { event, synced: waiting.synced, changes: null }
    else {
      const changes = waiting?.changes ?? new Map()
      for (const entry of changed) if (isPlainObject(entry) && text(entry.conversationID)) changes.set(text(entry.conversationID), entry)
      next = { event, synced: false, changes }
    }
    if (this.conversationListTimer !== null) {
      this.pendingConversationList = next
      return
    }
    this.#publishConversationList(next)
  }

  #publishConversationList({ event, synced, changes }) {
    const started = performance.now()
    if (changes) {
      const entries = [...changes.values()]
      const removedIds = entries.filter((entry) => entry.isDeleted === true).map((entry) => text(entry.conversationID))
      const records = this.#normalizeConversationList(entries.filter((entry) => entry.isDeleted !== true))
      this.events.emit('conversationsChanged', records, { incremental: true, removedIds })
    } else {
      const list = listIn(event?.data, ['conversationList', 'list'])
      this.events.emit('conversationsChanged', this.#normalizeConversationList(list))
    }
    if (synced) this.events.emit('conversationSyncCompleted')
    const spent = performance.now() - started
    this.conversationListTimer = setTimeout(
      () => {
        this.conversationListTimer = null
        const pending = this.pendingConversationList
        this.pendingConversationList = null
        if (pending) this.#publishConversationList(pending)
      },
      Math.max(CONVERSATION_LIST_WINDOW_MS, spent * CONVERSATION_LIST_WINDOW_FACTOR),
    )
  }

  #clearConversationListWindow() {
    if (this.conversationListTimer !== null) clearTimeout(this.conversationListTimer)
    this.conversationListTimer = null
    this.pendingConversationList = null
  }

  // The count rides on the event (totalUnreadCount, unreadCount, a numeric data, or those
  // two under data); without one the SDK is asked.
  async #onTotalUnread(event) {
    const count = unreadCountIn(event) ?? (await this.getTotalUnreadCount())
    this.events.emit('totalUnreadChanged', count)
  }

  #onProfilesUpdated(data) {
    const profiles = normalizeProfiles(data)
    if (profiles.length) this.events.emit('profilesUpdated', profiles)
    if (!profiles.length || profiles.some((profile) => profile.userID === this.loginUserId)) {
      this.events.emit('selfProfileUpdated')
    }
  }

  #onGroupListUpdated(data) {
    const groups = normalizeGroups(data)
    for (const group of groups) groupKinds.remember(group.groupID, group.groupType)
    this.events.emit('groupListUpdated', groups)
  }

  #onGroupAttributesUpdated(data) {
    const groupID = attributesGroupId(data)
    if (!groupID) return
    this.events.emit('groupTipChanged', groupID, 0)
    this.events.emit('groupListUpdated', [{ groupID, name: '', avatar: '', memberCount: 0, groupType: '' }])
  }

  #notifyGroupTips(messages) {
    for (const message of messages) {
      const source = mergedSource(message)
      if (text(source.type) !== ELEMENT_TYPES.groupTip) continue
      const operationType = groupTipOperationType({ ...source, ...payloadOf(source) })
      const groupId = groupIdOfMessage(message)
      if (operationType < 0 || !groupId) reportUnusualPayload('unresolvedGroupTip', 'group tip without type or group', message)
      if (GROUP_TIP_NOTICE_TYPES.has(operationType) && groupId) this.events.emit('groupTipChanged', groupId, operationType)
    }
  }

  // Channel traffic is the order hall's, never the conversation lists'.
  #isChannelTraffic(message) {
    const source = mergedSource(message)
    const payload = payloadOf(source)
    const type = text(source.type)
    const conversationId = text(source.conversationID ?? source.conversationId)
    if (conversationId === SYSTEM_CONVERSATION && type === ELEMENT_TYPES.groupTip) return true
    if (text(payload.groupProfile?.type) === CHANNEL_GROUP_TYPE) return true
    if (this.realtimeChannelIds.size === 0) return false
    const ids = [conversationId.replace(/^GROUP/, ''), text(source.to), text(payload.groupProfile?.groupID), text(payload.groupID)]
    return ids.some((id) => id && this.realtimeChannelIds.has(id))
  }

  #onMessagesReceived(batch) {
    const remaining = []
    for (const message of batch) {
      // Only rooms this client joined carry signals: the same JSON anywhere else is a message.
      const signal = realtimeSignalOfMessage(message, this.realtimeChannelRefs)
      if (signal) emitRealtimeSignal(signal)
      else if (!this.#isChannelTraffic(message)) remaining.push(message)
    }
    if (!remaining.length) return
    this.#notifyGroupTips(remaining)
    if (remaining.some((message) => text(mergedSource(message).type) === ELEMENT_TYPES.groupSystemNotice)) this.events.emit('groupApplicationChanged')
    const records = this.#normalizeEventMessages(remaining)
    for (const record of records) if (record.isRevoked) reportUnusualPayload('revokeLike', 'received message marked revoked', record.rawMessage, 2)
    this.events.emit('messageReceived', records)
  }

  // ---- realtime channels ----

  async joinRealtimeChannel(groupId) {
    const id = text(groupId)
    if (!id) return false
    const count = (this.realtimeChannelRefs.get(id) ?? 0) + 1
    this.realtimeChannelRefs.set(id, count)
    this.realtimeChannelIds.add(id)
    if (count > 1) return true
    const joined = await this.#joinChannelRoom(id)
    if (!joined && this.realtimeChannelRefs.get(id) === 1) this.realtimeChannelRefs.delete(id)
    return joined
  }

  async #joinChannelRoom(groupId) {
    if (!this.initialized || !this.tim || !this.sdkReady || typeof this.tim.joinGroup !== 'function') return false
    const TYPES = this.sdkModule?.TYPES ?? this.sdkModule?.default?.TYPES ?? {}
    try {
      await this.tim.joinGroup({ groupID: groupId, type: TYPES.GRP_AVCHATROOM ?? CHANNEL_GROUP_TYPE })
      return true
    } catch (error) {
      return Number(error?.code) === ALREADY_MEMBER
    }
  }

  async leaveRealtimeChannel(groupId) {
    const id = text(groupId)
    if (!id) return
    const count = this.realtimeChannelRefs.get(id)
    if (count === undefined) return
    if (count > 1) {
      this.realtimeChannelRefs.set(id, count - 1)
      return
    }
    this.realtimeChannelRefs.delete(id)
    try {
      await this.tim?.quitGroup?.(id)
    } catch {
      // leaving a room that is gone is fine
    }
  }

  // ---- read receipts ----

  scheduleSendReadReceipts(context, delayMs = READ_RECEIPT_DELAY_MS) {
    if (context?.isReadStatusEnabled !== true) return
    if (this.readReceiptTimer !== null) clearTimeout(this.readReceiptTimer)
    this.readReceiptTimer = setTimeout(
      () => {
        this.readReceiptTimer = null
        this.sendReadReceiptsNow(context)
      },
      Math.max(0, Number(delayMs) || 0),
    )
  }

  async sendReadReceiptsNow(context) {
    if (context?.isReadStatusEnabled !== true) return
    if (context.isLoggedIn === false) return
    if (!this.initialized || typeof this.tim?.sendMessageReadReceipt !== 'function') return
    const messages = typeof context.getMessages === 'function' ? context.getMessages() : []
    if (!Array.isArray(messages) || !messages.length) return
    const me = text(context.loginUserId) || this.loginUserId
    const current = text(context.currentConversationId)
    const batch = []
    for (const message of messages) {
      if (!isPlainObject(message)) continue
      const id = messageIdOf(message)
      if (!id || this.sentReadReceiptMsgIds.has(id)) continue
      const conversationId = text(message.conversationID)
      if (current && conversationId && current !== conversationId) continue
      if (message.isSelf === true || (me && text(message.from) === me)) continue
      if (message.needReadReceipt !== true || message.isRead === true) continue
      this.sentReadReceiptMsgIds.add(id)
      message.needReadReceipt = false
      batch.push(message)
    }
    if (!batch.length) return
    try {
      await this.tim.sendMessageReadReceipt(batch)
    } catch {
      // Sent again with the next batch.
      for (const message of batch) this.sentReadReceiptMsgIds.delete(messageIdOf(message))
    }
  }

  forgetReadReceiptMessageId(messageId) {
    this.sentReadReceiptMsgIds.delete(text(messageId))
  }

  clearReadReceiptState() {
    if (this.readReceiptTimer !== null) clearTimeout(this.readReceiptTimer)
    this.readReceiptTimer = null
    this.sentReadReceiptMsgIds.clear()
  }

  // ---- listing ----

  // (cursor, count) or ({cursor, count}). `ok` false: the page could not be read, which is
  // not an empty list.
  async getConversationList(cursor, count = CONVERSATION_PAGE_SIZE) {
    if (isPlainObject(cursor)) return this.getConversationList(cursor.cursor, cursor.count ?? CONVERSATION_PAGE_SIZE)
    const empty = { ok: false, list: [], nextCursor: '', finished: true }
    if (!(await this.#ensureClient()) || typeof this.tim.getConversationList !== 'function') return empty
    try {
      const request = { count }
      if (text(cursor)) request.nextReqMessageID = text(cursor)
      const reply = replyData(await this.tim.getConversationList(request))
      const nextCursor = firstCursor(reply, ['nextReqMessageID', 'nextSeq', 'nextCursor'])
      return {
        ok: true,
        list: this.#normalizeConversationList(listIn(reply, ['conversationList', 'list'])),
        nextCursor,
        finished: finishedFlag(reply, ['isFinished', 'finished'], nextCursor),
      }
    } catch (error) {
      console.warn('[imService] getConversationList failed', error)
      return empty
    }
  }

  // The service decides the page size; a third argument is accepted and not forwarded.
  async getMessageList(conversationId, cursor) {
    const empty = { ok: false, list: [], nextCursor: '', finished: true }
    const id = text(conversationId)
    if (!id || !(await this.#ensureClient()) || typeof this.tim.getMessageList !== 'function') return empty
    try {
      const request = { conversationID: id }
      if (text(cursor)) request.nextReqMessageID = text(cursor)
      const reply = replyData(await this.tim.getMessageList(request))
      const nextCursor = firstCursor(reply, ['nextReqMessageID', 'nextCursor', 'nextSeq'])
      return {
        ok: true,
        list: normalizeMessages(listIn(reply, ['messageList', 'list']), { loginUserId: this.loginUserId }),
        nextCursor,
        finished: finishedFlag(reply, ['isCompleted', 'isFinished', 'finished'], nextCursor),
      }
    } catch (error) {
      console.warn('[imService] getMessageList failed', error)
      return empty
    }
  }

  async findMessage(messageId) {
    const id = text(messageId)
    if (!id || !(await this.#ensureClient()) || typeof this.tim.findMessage !== 'function') return null
    try {
      const found = replyData(await this.tim.findMessage(id))
      return isPlainObject(found) ? normalizeMessage(found, { loginUserId: this.loginUserId }) : null
    } catch (error) {
      console.warn('[imService] findMessage failed', error)
      return null
    }
  }

  // Walks the conversation's pages from the newest, for messages not loaded yet. A message
  // of another conversation with that id is not the one looked for.
  async findMessageInConversation(messageId, conversationId, maxPages = FIND_MESSAGE_PAGES) {
    const id = text(messageId)
    if (!id) return null
    if (!text(conversationId)) return this.findMessage(id)
    const conversation = text(conversationId)
    const known = async () => {
      const found = await this.findMessage(id)
      return found?.conversationID === conversation ? found : null
    }
    const found = await known()
    if (found) return found
    const pages = Math.floor(Number(maxPages))
    const limit = pages ? Math.min(FIND_MESSAGE_MAX_PAGES, Math.max(1, pages)) : FIND_MESSAGE_PAGES
    let cursor = ''
    for (let page = 0; page < limit; page++) {
      const result = await this.getMessageList(conversationId, cursor)
      if (!result.ok) break
      const inPage = result.list.find((record) => record.messageID === id || messageIdOf(record.sdkMessage) === id)
      if (inPage) return inPage
      const fresh = await known()
      if (fresh) return fresh
      if (result.finished || !result.nextCursor) break
      cursor = result.nextCursor
    }
    return known()
  }

  async getConversation(conversationId) {
    const id = text(conversationId)
    if (!id || !(await this.#ensureClient()) || typeof this.tim.getConversationProfile !== 'function') return null
    try {
      let reply
      try {
        reply = await this.tim.getConversationProfile(id)
      } catch {
        reply = await this.tim.getConversationProfile({ conversationID: id })
      }
      const body = replyData(reply)
      const conversation = body?.conversation ?? body?.data ?? body
      return this.#normalizeConversationList([conversation])[0] ?? null
    } catch (error) {
      console.warn('[imService] getConversationProfile failed', error)
      return null
    }
  }

  async getTotalUnreadCount() {
    if (!(await this.#ensureClient()) || typeof this.tim.getTotalUnreadCount !== 'function') return 0
    try {
      return unreadCountIn(await this.tim.getTotalUnreadCount()) ?? 0
    } catch {
      return 0
    }
  }

  async markConversationAsRead(conversationId) {
    const id = text(conversationId)
    if (!id || !(await this.#ensureClient()) || typeof this.tim.setMessageRead !== 'function') return
    try {
      await this.tim.setMessageRead({ conversationID: id })
    } catch {
      // the next open marks it again
    }
  }
}

// Groups, members, searches, online status and profiles (imGroups.js); sending, editing
// and the conversation settings (imMessaging.js).
for (const operations of [groupOperations, messagingOperations]) {
  for (const [name, operation] of Object.entries(operations)) {
    Object.defineProperty(ImService.prototype, name, { value: operation, writable: true, configurable: true })
  }
}

export const imService = new ImService()
