/*
 * The chat SDK layer: the calls, events, constants and message fields the chat client uses,
 * over one WebSocket to the chat service (frames: request {id, op, params}, reply {id, code,
 * message?, data?}, push {event, data, seq?}). Every call resolves {code: 0, data} or
 * rejects a ChatSdkError {code, message, data?}.
 *
 * A lost socket is reopened with backoff and jitter; the layer signs in again with the same
 * signature, replays the pushes it missed (by the service's per-user sequence, each once)
 * and emits SDK_READY again. SDK_NOT_READY comes only after logout or a kick-out.
 * A socket can also die without a close (a sleeping router, a hung service): a ping that
 * gets no answer by its deadline counts as a loss, unless frames came meanwhile or the page
 * was too busy to hear the answer. A reconnect's catch-up is applied in slices across tasks,
 * so thousands of missed pushes never hold the page in one. Pushes are applied in the service's
 * order: one that overtook another waits for it, and a gap that stays open is fetched
 * (pushSequence.js).
 */
import { AppConfig } from '../../../app/runtimeConfig.js'
import { EVENT, LAYER_CODES, TYPES } from './constants.js'
import { GAP_HOLD_MS, createPushSequence } from './pushSequence.js'

export { EVENT, TYPES, LAYER_CODES }

export class ChatSdkError extends Error {
  constructor(code, message, data) {
    super(message)
    this.code = code
    if (data !== undefined) this.data = data
  }
}

const ok = (data) => ({ code: 0, data })
export const DEFAULT_BACKOFF = Object.freeze({ baseMs: 1000, maxMs: 60_000, stableMs: 30_000 })
export const DEFAULT_HEARTBEAT = Object.freeze({ intervalMs: 20_000, deadlineMs: 10_000 })
const LINK_LOST_CLOSE_CODE = 4000
// A catch-up slice ends after this long or this many pushes, whichever comes first; received
// messages that follow each other go out in events of at most this many.
const CATCH_UP_SLICE_MS = 8
const CATCH_UP_SLICE_FRAMES = 250
const CATCH_UP_EVENT_MESSAGES = 50
// A deadline that fires this late (a share of the deadline, at least the floor) means the
// page was busy: an answer may be queued behind the work, so the ping is asked once more.
const BUSY_LATENESS_SHARE = 0.05
const BUSY_LATENESS_FLOOR_MS = 250
const nextTask = () => (typeof globalThis.scheduler?.yield === 'function' ? globalThis.scheduler.yield() : new Promise((resolve) => setTimeout(resolve, 0)))
const UPLOAD_PLUGIN = 'tim-upload-plugin'
const KICKED_CLOSE_CODE = 4001
const SIG_CODES = new Set([70001, 70002, 70003])
const MEDIA = { TIMImageElem: 'image', TIMVideoFileElem: 'video', TIMSoundElem: 'audio', TIMFileElem: 'file' }
const isText = (value) => typeof value === 'string'
const plainObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)
// Messages and received ids kept for lookups and de-duplication: the newest this many.
const MESSAGE_MEMORY = 10_000
const trim = (collection) => {
  for (const key of collection.keys()) {
    if (collection.size <= MESSAGE_MEMORY) break
    collection.delete(key)
  }
}
const idOf = (message) => (plainObject(message) ? (message.ID ?? message.id ?? message.msgID) : message)
// Pinned first, then by the last message (the service's orderKey, else its time).
const orderOf = (c) => (Number.isFinite(c.orderKey) ? c.orderKey : (Number(c.lastMessage?.lastTime) || 0) * 1e6)
const conversationOrder = (a, b) => Number(b.isPinned === true) - Number(a.isPinned === true) || orderOf(b) - orderOf(a)

/**
 * options:
 *   SDKAppID          the chat app id (above 0)
 *   socketUrl         the service's socket (default: the runtime configuration's imSocketUrl)
 *   WebSocket         the socket class (default: the page's)
 *   backoff           {baseMs, maxMs, stableMs} of reconnects: the wait doubles from baseMs up
 *                     to maxMs, random() jitters each one, and it starts over only once a link
 *                     has stayed up stableMs (a service that drops each login gets no storm)
 *   heartbeat         {intervalMs, deadlineMs}: a ping that often; no answer by the deadline
 *                     drops the link and reconnects
 *   requestTimeoutMs  a request without a reply by then fails with TIMEOUT
 *   gapHoldMs         how long a push ahead of a gap waits before the gap is fetched
 *   now               the clock of slices and deadlines (default performance.now or Date.now)
 *   nextTask          resolves in a later task: where a catch-up slice gives the page back
 */
export function createChatSdk(options = {}) {
  const settings = {
    socketUrl: undefined,
    WebSocket: globalThis.WebSocket,
    requestTimeoutMs: 15_000,
    gapHoldMs: GAP_HOLD_MS,
    random: Math.random,
    now: typeof globalThis.performance?.now === 'function' ? () => globalThis.performance.now() : () => Date.now(),
    nextTask,
    ...options,
    backoff: { ...DEFAULT_BACKOFF, ...options.backoff },
    heartbeat: { ...DEFAULT_HEARTBEAT, ...options.heartbeat },
  }
  const handlers = new Map()
  const plugins = {}
  const pending = new Map()
  const messages = new Map() // ID -> the one message object handed out for it
  const received = new Set() // IDs already emitted as received
  let logLevel = 0
  let socket = null
  let socketGeneration = 0
  let nextRequestId = 0
  let localCounter = 0
  let session = null // { userID, userSig }
  let ready = false
  let reconnectAttempt = 0
  let reconnectTimer = null
  let reconnecting = false
  let heartbeatTimer = null
  let stableTimer = null
  // When the socket last delivered a frame: a link that delivers is alive, answered or not.
  let lastFrameAt = -Infinity
  // Pushes that come while a login waits for its reply: applied after what it missed.
  let held = null
  // The user's whole conversation list, in order: loaded at sign-in, then kept by the
  // service's pushes, which carry only the conversations that changed.
  let conversations = []

  const pushes = createPushSequence({
    apply: (frame) => applyPush(frame),
    fetchMissed: fetchMissedPushes,
    holdMs: settings.gapHoldMs,
    now: settings.now,
    nextTask: settings.nextTask,
  })
  const seenSeq = () => (pushes.position === null ? {} : { lastSeq: pushes.position })

  const endpoint = () => String(settings.socketUrl ?? AppConfig.imSocketUrl ?? '').trim()

  // ---- events ---------------------------------------------------------------------------

  function emit(name, data, extra = {}) {
    for (const handler of [...(handlers.get(name) ?? [])]) {
      try {
        handler({ name, data, ...extra })
      } catch (error) {
        if (logLevel < 4) console.error('[chat sdk] handler failed', name, error)
      }
    }
  }

  // ---- the socket -----------------------------------------------------------------------

  function openSocket() {
    const url = endpoint()
    if (!/^wss?:\/\//i.test(url)) return Promise.reject(new ChatSdkError(LAYER_CODES.NO_ENDPOINT, '未配置聊天服务地址'))
    if (typeof settings.WebSocket !== 'function') return Promise.reject(new ChatSdkError(LAYER_CODES.NOT_CONNECTED, '当前环境不支持 WebSocket'))
    closeSocket()
    const generation = ++socketGeneration
    return new Promise((resolve, reject) => {
      let opened = false
      let next
      try {
        next = new settings.WebSocket(url)
      } catch {
        reject(new ChatSdkError(LAYER_CODES.NOT_CONNECTED, '无法连接聊天服务'))
        return
      }
      socket = next
      const refuse = () => reject(new ChatSdkError(LAYER_CODES.NOT_CONNECTED, '无法连接聊天服务'))
      // Closed by the layer before it opened (logout, a newer attempt): the waiter hears of it.
      next.abandon = () => {
        if (!opened) refuse()
      }
      next.onopen = () => {
        opened = true
        resolve()
      }
      next.onmessage = (event) => {
        if (generation === socketGeneration) onFrame(event.data)
      }
      next.onerror = () => {}
      next.onclose = (event) => {
        // A socket that never opened is the caller's failure to handle, not a lost session.
        if (!opened) refuse()
        else if (generation === socketGeneration) onClose(event?.code)
      }
    })
  }

  function closeSocket(code = 1000) {
    const current = socket
    socket = null
    socketGeneration += 1
    stopLinkTimers()
    failPending()
    if (current) {
      current.abandon?.()
      current.onclose = null
      current.onmessage = null
      try {
        current.close(code)
      } catch {
        // already closed
      }
    }
  }

  function failPending() {
    for (const [, entry] of pending) {
      clearTimeout(entry.timer)
      entry.reject(new ChatSdkError(LAYER_CODES.NOT_CONNECTED, '与聊天服务的连接已断开'))
    }
    pending.clear()
  }

  function request(op, params = {}, timeoutMs = settings.requestTimeoutMs) {
    if (!socket || socket.readyState !== 1) return Promise.reject(new ChatSdkError(LAYER_CODES.NOT_CONNECTED, '与聊天服务的连接已断开'))
    const id = ++nextRequestId
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        pending.delete(id)
        reject(new ChatSdkError(LAYER_CODES.TIMEOUT, '聊天服务响应超时'))
      }, timeoutMs)
      pending.set(id, { resolve, reject, timer })
      socket.send(JSON.stringify({ id, op, params }))
    })
  }

  function onFrame(raw) {
    lastFrameAt = settings.now()
    let frame
    try {
      frame = JSON.parse(typeof raw === 'string' ? raw : String(raw))
    } catch {
      return
    }
    if (!plainObject(frame)) return
    if (typeof frame.event === 'string') return onPush(frame)
    const entry = pending.get(frame.id)
    if (!entry) return
    pending.delete(frame.id)
    clearTimeout(entry.timer)
    if (frame.code === 0) entry.resolve(frame.data)
    else entry.reject(new ChatSdkError(frame.code, frame.message ?? '操作失败', frame.data ?? undefined))
  }

  function onClose(code) {
    socket = null
    stopLinkTimers()
    failPending()
    if (!session) return
    // A reconnect in progress sees the loss as its own failure and schedules the next try.
    if (code === KICKED_CLOSE_CODE || reconnecting) return
    ready = false
    emit(EVENT.NET_STATE_CHANGE, { state: TYPES.NET_STATE_CONNECTING })
    scheduleReconnect()
  }

  // ---- the link's health ----------------------------------------------------------------

  // A signed-in link: pinged from now on, and trusted again once it has stayed up.
  function linkUp() {
    stopLinkTimers()
    const generation = socketGeneration
    stableTimer = setTimeout(() => {
      stableTimer = null
      if (generation === socketGeneration) reconnectAttempt = 0
    }, settings.backoff.stableMs)
    scheduleBeat(generation)
  }

  function stopLinkTimers() {
    clearTimeout(heartbeatTimer)
    clearTimeout(stableTimer)
    heartbeatTimer = null
    stableTimer = null
  }

  function scheduleBeat(generation, delayMs = settings.heartbeat.intervalMs, graced = false) {
    heartbeatTimer = setTimeout(async () => {
      heartbeatTimer = null
      const { deadlineMs } = settings.heartbeat
      const sentAt = settings.now()
      try {
        await request('ping', {}, deadlineMs)
      } catch (error) {
        // Any other failure is a close the socket reports itself.
        if (generation !== socketGeneration || error.code !== LAYER_CODES.TIMEOUT) return
        // Frames came after the ping: the answer is only behind them. A deadline heard late
        // means the page was busy and the answer may still be queued: asked once more.
        const delivered = lastFrameAt > sentAt
        const late = settings.now() - sentAt - deadlineMs > Math.max(BUSY_LATENESS_FLOOR_MS, deadlineMs * BUSY_LATENESS_SHARE)
        if (delivered || (late && !graced)) scheduleBeat(generation, 0, !delivered)
        else linkLost()
        return
      }
      if (generation === socketGeneration) scheduleBeat(generation)
    }, delayMs)
  }

  // The socket stays open but nothing comes back: given up as a lost one would be.
  function linkLost() {
    closeSocket(LINK_LOST_CLOSE_CODE)
    if (!session || reconnecting) return
    ready = false
    emit(EVENT.NET_STATE_CHANGE, { state: TYPES.NET_STATE_CONNECTING })
    scheduleReconnect()
  }

  function scheduleReconnect() {
    clearTimeout(reconnectTimer)
    const { baseMs, maxMs } = settings.backoff
    const ceiling = Math.min(maxMs, baseMs * 2 ** Math.min(reconnectAttempt, 16))
    reconnectAttempt += 1
    // Half the wait fixed, half random, so clients cut off together do not return together.
    reconnectTimer = setTimeout(reconnect, ceiling / 2 + settings.random() * (ceiling / 2))
  }

  async function reconnect() {
    reconnectTimer = null
    const current = session
    if (!current) return
    reconnecting = true
    try {
      await openSocket()
      const resync = await loginRequest({ userID: current.userID, userSig: current.userSig, ...seenSeq() })
      if (session !== current) return
      if (resync) await initialSync()
      // Lost again while the catch-up ran: its close was this attempt's to handle.
      if (!socket) throw new ChatSdkError(LAYER_CODES.NOT_CONNECTED, '与聊天服务的连接已断开')
      linkUp()
      ready = true
      emit(EVENT.NET_STATE_CHANGE, { state: TYPES.NET_STATE_CONNECTED })
      emit(EVENT.SDK_READY)
    } catch (error) {
      if (session !== current) return
      if (SIG_CODES.has(error.code)) {
        // Only a new signature helps: the client renews it and calls login again.
        closeSocket()
        if (error.code === 70001) emit(EVENT.SIG_EXPIRED)
        emit(EVENT.ERROR, { code: error.code, message: error.message })
        return
      }
      scheduleReconnect()
    } finally {
      reconnecting = false
    }
  }

  // Applies the pushes a reconnect missed, in order and each once; lists and counts only once
  // at the end. A slice of them per task: received messages that follow each other within a
  // slice go out as one event. Gives whether the service asks for a full reload instead;
  // stops where it is when the session ends.
  async function catchUp(reply) {
    if (reply?.resync) {
      pushes.reset(reply.seq)
      return true
    }
    const current = session
    const missed = Array.isArray(reply?.missed) ? reply.missed : []
    let listChanged = false
    let unread = null
    let at = 0
    while (at < missed.length) {
      if (at > 0) {
        await settings.nextTask()
        if (session !== current) return false
      }
      const started = settings.now()
      let received = []
      const flushReceived = () => {
        if (received.length > 0) applyPush({ event: EVENT.MESSAGE_RECEIVED, data: received })
        received = []
      }
      for (let taken = 0; at < missed.length && taken < CATCH_UP_SLICE_FRAMES; taken += 1) {
        const frame = missed[at]
        at += 1
        if (!plainObject(frame) || !pushes.take(frame)) continue
        if (frame.event === EVENT.MESSAGE_RECEIVED) {
          if (Array.isArray(frame.data)) received.push(...frame.data)
          if (received.length >= CATCH_UP_EVENT_MESSAGES) flushReceived()
          if (session !== current) return false
        } else {
          flushReceived()
          if (frame.event === EVENT.CONVERSATION_LIST_UPDATED) listChanged = mergeConversations(frame.data) !== null || listChanged
          else if (frame.event === EVENT.TOTAL_UNREAD_MESSAGE_COUNT_UPDATED) unread = frame
          else applyPush(frame)
          if (session !== current) return false
        }
        if (settings.now() - started >= CATCH_UP_SLICE_MS) break
      }
      flushReceived()
      if (session !== current) return false
    }
    if (listChanged) emitConversations()
    if (unread) applyPush(unread)
    pushes.moveTo(reply?.seq)
    pushes.release()
    return false
  }

  // The pushes after `afterSeq` the service still has, for a gap that stayed open; a
  // service that has them no more gets the conversations reloaded instead.
  async function fetchMissedPushes(afterSeq) {
    const current = session
    const reply = await request('syncPushes', { lastSeq: afterSeq })
    if (session !== current) throw new ChatSdkError(LAYER_CODES.NOT_LOGGED_IN, '未登录')
    if (reply?.resync) await initialSync()
    return { frames: Array.isArray(reply?.missed) ? reply.missed.filter(plainObject) : [], seq: reply?.seq, resync: reply?.resync === true }
  }

  function onPush(frame) {
    if (held) held.push(frame)
    else pushes.push(frame)
  }

  // Signs in on the open socket; pushes arriving meanwhile wait for the reply's catch-up.
  async function loginRequest(params) {
    held = []
    const current = session
    try {
      const reply = await request('login', params)
      // Pushes keep waiting until the catch-up's slices are all applied; a session that
      // ended meanwhile takes none of them.
      const resync = await catchUp(reply)
      if (session !== current) return resync
      const waiting = held
      held = null
      for (const frame of waiting) onPush(frame)
      return resync
    } finally {
      held = null
    }
  }

  // ---- messages -------------------------------------------------------------------------

  // The one object for a message id: a later copy updates it in place, so what the caller
  // holds shows revokes, edits and read marks.
  function adopt(message) {
    if (!plainObject(message) || !isText(message.ID)) return message
    const known = messages.get(message.ID)
    if (known) return Object.assign(known, message)
    messages.set(message.ID, message)
    trim(messages)
    return message
  }
  const adoptList = (list) => (Array.isArray(list) ? list.map(adopt) : [])

  // ---- conversations --------------------------------------------------------------------

  // Puts each changed conversation in its place (by conversationID, in list order); one
  // marked isDeleted leaves. Gives the entries applied, or null when the push could not be
  // read at all.
  function mergeConversations(changed) {
    if (!Array.isArray(changed)) {
      if (logLevel < 4) console.warn('[chat sdk] conversation update is not a list', changed)
      return null
    }
    const applied = []
    for (const entry of changed) {
      if (!plainObject(entry) || !isText(entry.conversationID)) {
        if (logLevel < 4) console.warn('[chat sdk] conversation update without conversationID', entry)
        continue
      }
      applied.push(entry)
      const at = conversations.findIndex((c) => c.conversationID === entry.conversationID)
      if (at >= 0) conversations.splice(at, 1)
      if (entry.isDeleted === true) continue
      let to = 0
      while (to < conversations.length && conversationOrder(conversations[to], entry) <= 0) to += 1
      conversations.splice(to, 0, entry)
    }
    return applied
  }

  // The whole list each time; after a push also the entries it changed (deleted ones
  // marked isDeleted), so a listener can take only those. Without them the list is a
  // completed sync: sign-in, a resync, a reconnect's catch-up.
  const emitConversations = (changed = null) =>
    emit(
      EVENT.CONVERSATION_LIST_UPDATED,
      [...conversations],
      changed ? { isSyncCompleted: false, changedConversationList: changed } : { isSyncCompleted: true },
    )

  function applyPush({ event, data }) {
    switch (event) {
      case EVENT.MESSAGE_RECEIVED: {
        const fresh = (Array.isArray(data) ? data : []).filter((m) => plainObject(m) && !received.has(m.ID))
        for (const message of fresh) received.add(message.ID)
        trim(received)
        if (fresh.length > 0) emit(event, adoptList(fresh))
        return
      }
      case EVENT.MESSAGE_REVOKED:
      case EVENT.MESSAGE_MODIFIED:
      case EVENT.MESSAGE_READ_BY_PEER:
        return emit(event, adoptList(data))
      case EVENT.CONVERSATION_LIST_UPDATED: {
        const applied = mergeConversations(data)
        if (applied) emitConversations(applied)
        return
      }
      case EVENT.KICKED_OUT:
        session = null
        ready = false
        pushes.clear()
        clearTimeout(reconnectTimer)
        closeSocket(1000)
        emit(EVENT.KICKED_OUT, { type: data?.type ?? TYPES.KICKED_OUT_MULT_ACCOUNT })
        emit(EVENT.SDK_NOT_READY)
        return
      case EVENT.SIG_EXPIRED:
        return emit(event, data)
      default:
        if (Object.hasOwn(EVENT, event)) emit(event, data)
    }
  }

  const nowSeconds = () => Math.floor(Date.now() / 1000)

  function createMessage(type, options, payload, upload) {
    if (!plainObject(options) || !isText(options.to) || options.to.trim() === '') throw new ChatSdkError(LAYER_CODES.BAD_ARGUMENT, '缺少接收方 to')
    const conversationType =
      options.conversationType === TYPES.CONV_GROUP ? TYPES.CONV_GROUP : options.conversationType === TYPES.CONV_C2C ? TYPES.CONV_C2C : null
    if (!conversationType) throw new ChatSdkError(LAYER_CODES.BAD_ARGUMENT, '会话类型无效')
    localCounter += 1
    const message = {
      ID: `local-${localCounter}-${Math.floor(settings.random() * 1e9)}`,
      conversationID: `${conversationType}${options.to}`,
      conversationType,
      to: options.to,
      from: session?.userID ?? '',
      flow: TYPES.MSG_FLOW_OUT,
      isSelf: true,
      type,
      payload,
      status: TYPES.MSG_STATUS_UNSEND,
      time: nowSeconds(),
      clientTime: nowSeconds(),
      sequence: 0,
      random: Math.floor(settings.random() * 2 ** 31),
      clientSequence: localCounter,
      priority: options.priority ?? 'Normal',
      needReadReceipt: options.needReadReceipt === true,
      cloudCustomData: isText(options.cloudCustomData) ? options.cloudCustomData : '',
      localCustomData: '',
      atUserList: Array.isArray(payload?.atUserList) ? [...payload.atUserList] : [],
      isPeerRead: false,
      isRead: true,
      isRevoked: false,
      revoker: '',
      isModified: false,
      nick: '',
      avatar: '',
      nameCard: '',
      friendRemark: '',
      readReceiptInfo: { readCount: 0, unreadCount: 0 },
      isExcludedFromUnreadCount: options.isExcludedFromUnreadCount === true,
      isExcludedFromLastMessage: options.isExcludedFromLastMessage === true,
    }
    if (upload) Object.defineProperty(message, 'pendingUpload', { value: upload, writable: true, enumerable: false })
    return message
  }

  function mediaMessage(type) {
    return (options) => {
      const file = options?.payload?.file
      if (!file) throw new ChatSdkError(LAYER_CODES.BAD_ARGUMENT, '缺少文件 payload.file')
      return createMessage(type, options, {}, { file, onProgress: options.onProgress })
    }
  }

  async function uploadInto(message) {
    const { file, onProgress } = message.pendingUpload
    const plugin = plugins[UPLOAD_PLUGIN]
    if (!plugin || typeof plugin.upload !== 'function') throw new ChatSdkError(LAYER_CODES.NO_UPLOAD_PLUGIN, '未注册上传插件')
    let uploaded
    try {
      uploaded = await plugin.upload({ file, kind: MEDIA[message.type], socketUrl: endpoint(), userID: session.userID, userSig: session.userSig, onProgress })
    } catch (error) {
      throw new ChatSdkError(error?.code ?? LAYER_CODES.UPLOAD_FAILED, error?.message || '文件上传失败')
    }
    const name = file.name ?? uploaded.name ?? 'file'
    const size = uploaded.size ?? file.size ?? 0
    // What the caller measured before sending rides on the file (sizes in pixels, duration in ms).
    const width = Number(uploaded.width ?? file.width) || 0
    const height = Number(uploaded.height ?? file.height) || 0
    const forms = {
      TIMImageElem: () => ({
        uuid: uploaded.id,
        imageFormat: uploaded.type ?? '',
        imageInfoArray: [0, 1, 2].map((kind) => ({ type: kind, url: uploaded.url, width, height, size })),
      }),
      TIMVideoFileElem: () => ({
        videoUrl: uploaded.url,
        videoSecond: Math.round((file.duration ?? 0) / 1000) || 0,
        videoSize: size,
        size,
        snapshotUrl: uploaded.snapshotUrl ?? '',
        snapshotWidth: width,
        snapshotHeight: height,
      }),
      TIMSoundElem: () => ({ url: uploaded.url, second: Math.round((file.duration ?? 0) / 1000), size }),
      TIMFileElem: () => ({ fileUrl: uploaded.url, fileName: name, fileSize: size }),
    }
    message.payload = forms[message.type]()
    message.pendingUpload = null
  }

  const wireMessage = (message, onlineUserOnly) => ({
    to: message.to,
    conversationType: message.conversationType,
    type: message.type,
    payload: message.payload,
    needReadReceipt: message.needReadReceipt,
    cloudCustomData: message.cloudCustomData,
    atUserList: message.atUserList,
    random: message.random,
    clientSequence: message.clientSequence,
    clientTime: message.clientTime,
    priority: message.priority,
    isExcludedFromUnreadCount: message.isExcludedFromUnreadCount,
    isExcludedFromLastMessage: message.isExcludedFromLastMessage,
    ...(onlineUserOnly ? { onlineUserOnly: true } : {}),
  })

  async function sendMessage(message, sendOptions = {}) {
    if (!plainObject(message) || !isText(message.type)) throw new ChatSdkError(LAYER_CODES.BAD_ARGUMENT, '消息无效')
    try {
      if (!session) throw new ChatSdkError(LAYER_CODES.NOT_LOGGED_IN, '未登录')
      if (message.pendingUpload) await uploadInto(message)
      const reply = await request('sendMessage', { message: wireMessage(message, sendOptions?.onlineUserOnly === true) })
      const previousId = message.ID
      Object.assign(message, reply.message)
      messages.delete(previousId)
      messages.set(message.ID, message)
      trim(messages)
      return ok({ message })
    } catch (error) {
      message.status = TYPES.MSG_STATUS_FAIL
      throw new ChatSdkError(error.code ?? LAYER_CODES.NOT_CONNECTED, error.message, { message })
    }
  }

  // ---- calls ----------------------------------------------------------------------------

  // A call of the service: answered {code: 0, data}, messages in it adopted unless
  // `adopting` is false.
  async function call(op, params, { adopting = true } = {}) {
    if (!session) throw new ChatSdkError(LAYER_CODES.NOT_LOGGED_IN, '未登录')
    const data = await request(op, params)
    if (adopting && plainObject(data)) {
      if (Array.isArray(data.messageList)) data.messageList = adoptList(data.messageList)
      if (plainObject(data.message)) data.message = adopt(data.message)
    }
    return ok(data ?? null)
  }

  const ids = (list) => (Array.isArray(list) ? list : [list]).map((m) => ({ ID: idOf(m) }))
  const byId = (key) => (value) => (plainObject(value) ? value : { [key]: value })
  const same = (value) => (plainObject(value) ? value : {})

  // Calls whose arguments only change shape on the way out.
  const CALLS = {
    getConversationList: same,
    getConversationProfile: byId('conversationID'),
    setMessageRead: same,
    pinConversation: same,
    setConversationDraft: same,
    deleteConversation: same,
    clearHistoryMessage: byId('conversationID'),
    setMessageRemindType: same,
    getMessageList: same,
    revokeMessage: (message) => ({ message: { ID: idOf(message) } }),
    modifyMessage: (message) => ({ message: { ID: idOf(message), payload: message?.payload, cloudCustomData: message?.cloudCustomData } }),
    deleteMessage: (list) => ({ messageList: ids(list) }),
    sendMessageReadReceipt: (list) => ({ messageList: ids(list) }),
    getMessageReadReceiptList: (list) => ({ messageList: ids(list) }),
    getGroupMessageReadMemberList: (p) => ({ ...same(p), message: { ID: idOf(p?.message) } }),
    translateText: same,
    convertVoiceToText: (p) => ({ ...same(p), message: { ID: idOf(p?.message) } }),
    getGroupList: same,
    getGroupProfile: byId('groupID'),
    searchGroupByID: byId('groupID'),
    getGroupsInfo: same,
    getGroupOnlineMemberCount: byId('groupID'),
    getGroupAttributes: same,
    setGroupAttributes: same,
    getGroupMemberProfile: same,
    getGroupMemberList: same,
    joinGroup: same,
    quitGroup: byId('groupID'),
    dismissGroup: byId('groupID'),
    addGroupMember: same,
    deleteGroupMember: same,
    setGroupMemberRole: same,
    setGroupMemberNameCard: same,
    setGroupMemberMuteTime: same,
    changeGroupOwner: same,
    updateGroupProfile: same,
    getGroupApplicationList: same,
    handleGroupApplication: same,
    searchCloudMessages: same,
    searchCloudUsers: same,
    searchCloudGroups: same,
    searchCloudGroupMembers: same,
    getUserStatus: same,
    subscribeUserStatus: same,
    unsubscribeUserStatus: same,
    getFriendProfile: same,
    getUserProfile: same,
    getMyProfile: same,
    updateMyProfile: same,
  }

  // Loads every page of the list: later pushes only carry what changes.
  async function initialSync() {
    const loaded = []
    let page = { nextReqMessageID: '' }
    do {
      page = await request('getConversationList', page.nextReqMessageID ? { nextReqMessageID: page.nextReqMessageID } : {})
      loaded.push(...(Array.isArray(page?.conversationList) ? page.conversationList : []))
    } while (isText(page?.nextReqMessageID) && page.nextReqMessageID !== '' && page.isFinished !== true)
    conversations = []
    mergeConversations(loaded)
    emitConversations()
    emit(EVENT.TOTAL_UNREAD_MESSAGE_COUNT_UPDATED, await request('getTotalUnreadCount', {}))
  }

  // The same user signing in again (a renewed signature): the session and what it has seen
  // stay, and nothing missed in between is lost.
  async function renew(userSig) {
    const current = session
    current.userSig = userSig
    clearTimeout(reconnectTimer)
    try {
      if (socket?.readyState !== 1) await openSocket()
      const resync = await loginRequest({ userID: current.userID, userSig, ...seenSeq() })
      if (resync) await initialSync()
    } catch (error) {
      if (session === current && !SIG_CODES.has(error.code) && socket?.readyState !== 1) scheduleReconnect()
      throw new ChatSdkError(error.code ?? LAYER_CODES.NOT_CONNECTED, error.message)
    }
    linkUp()
    ready = true
    emit(EVENT.SDK_READY)
    return ok({ repeatLogin: true })
  }

  const instance = {
    on(name, handler) {
      if (typeof handler !== 'function') return
      if (!handlers.has(name)) handlers.set(name, new Set())
      handlers.get(name).add(handler)
    },
    off(name, handler) {
      handlers.get(name)?.delete(handler)
    },
    setLogLevel(level) {
      logLevel = Number.isInteger(level) ? level : logLevel
    },
    registerPlugin(map) {
      if (plainObject(map)) Object.assign(plugins, map)
    },
    isReady: () => ready,

    async login(params) {
      const userID = isText(params?.userID) ? params.userID.trim() : ''
      const userSig = isText(params?.userSig) ? params.userSig.trim() : ''
      if (!userID || !userSig) throw new ChatSdkError(LAYER_CODES.BAD_ARGUMENT, '缺少 userID 或 userSig')
      if (session?.userID === userID) return renew(userSig)
      if (session) await instance.logout({ quiet: true })
      clearTimeout(reconnectTimer)
      reconnectAttempt = 0
      const current = { userID, userSig }
      session = current
      pushes.clear()
      received.clear()
      try {
        await openSocket()
        await loginRequest({ userID, userSig })
        await initialSync()
      } catch (error) {
        if (session === current) {
          session = null
          closeSocket()
        }
        throw new ChatSdkError(error.code ?? LAYER_CODES.NOT_CONNECTED, error.message)
      }
      linkUp()
      ready = true
      emit(EVENT.NET_STATE_CHANGE, { state: TYPES.NET_STATE_CONNECTED })
      emit(EVENT.SDK_READY)
      return ok({ repeatLogin: false })
    },

    async logout({ quiet = false } = {}) {
      const wasIn = session !== null
      session = null
      ready = false
      clearTimeout(reconnectTimer)
      if (socket?.readyState === 1) {
        await Promise.race([request('logout').catch(() => {}), new Promise((resolve) => setTimeout(resolve, 1000))])
      }
      closeSocket()
      // What one account saw is not looked up under the next.
      pushes.clear()
      messages.clear()
      received.clear()
      conversations = []
      if (wasIn && !quiet) emit(EVENT.SDK_NOT_READY)
      return ok(null)
    },

    createTextMessage: (o) => createMessage(TYPES.MSG_TEXT, o, { text: isText(o?.payload?.text) ? o.payload.text : '' }),
    createTextAtMessage: (o) =>
      createMessage(TYPES.MSG_TEXT, o, {
        text: isText(o?.payload?.text) ? o.payload.text : '',
        atUserList: Array.isArray(o?.payload?.atUserList) ? o.payload.atUserList : [],
      }),
    createCustomMessage: (o) =>
      createMessage(TYPES.MSG_CUSTOM, o, { data: o?.payload?.data ?? '', description: o?.payload?.description ?? '', extension: o?.payload?.extension ?? '' }),
    createFaceMessage: (o) => createMessage(TYPES.MSG_FACE, o, { index: o?.payload?.index ?? 0, data: o?.payload?.data ?? '' }),
    createLocationMessage: (o) =>
      createMessage(TYPES.MSG_LOCATION, o, {
        description: o?.payload?.description ?? '',
        latitude: o?.payload?.latitude ?? 0,
        longitude: o?.payload?.longitude ?? 0,
      }),
    createImageMessage: mediaMessage(TYPES.MSG_IMAGE),
    createVideoMessage: mediaMessage(TYPES.MSG_VIDEO),
    createAudioMessage: mediaMessage(TYPES.MSG_AUDIO),
    createFileMessage: mediaMessage(TYPES.MSG_FILE),
    // One message sent on again as it is.
    createForwardMessage(o) {
      const original = o?.payload
      if (!plainObject(original) || !isText(original.type)) throw new ChatSdkError(LAYER_CODES.BAD_ARGUMENT, '缺少要转发的消息')
      return createMessage(original.type, o, JSON.parse(JSON.stringify(original.payload ?? {})))
    },
    // Several messages as one merged record.
    createMergerMessage(o) {
      const list = o?.payload?.messageList
      if (!Array.isArray(list) || list.length === 0) throw new ChatSdkError(LAYER_CODES.BAD_ARGUMENT, '缺少要合并的消息')
      const messageList = list.map((m) => ({ ID: m.ID, from: m.from, nick: m.nick, time: m.time, type: m.type, payload: m.payload }))
      return createMessage(TYPES.MSG_MERGER, o, {
        title: o.payload.title ?? '',
        abstractList: o.payload.abstractList ?? [],
        compatibleText: o.payload.compatibleText ?? '',
        messageList,
      })
    },

    sendMessage,
    resendMessage: (message) => sendMessage(message),
    findMessage: (messageID) => messages.get(messageID) ?? null,
    getTotalUnreadCount: () => call('getTotalUnreadCount', {}),
    async downloadMergerMessage(message) {
      if (Array.isArray(message?.payload?.messageList)) return ok({ messageList: message.payload.messageList })
      // A record's messages are what its sender wrote, ids included: they stay in the
      // record and never update, or answer for, the messages the service delivered.
      const reply = await call('downloadMergerMessage', { message: { ID: idOf(message) } }, { adopting: false })
      if (message?.payload) message.payload.messageList = reply.data.messageList
      return reply
    },
  }
  for (const [op, shape] of Object.entries(CALLS)) instance[op] = (arg) => call(op, shape(arg))
  return instance
}

let shared = null

// The page's one instance; later calls answer it whatever they pass.
export function create(options = {}) {
  shared ??= createChatSdk(options)
  return shared
}

export default { create, EVENT, TYPES }
