// The stand-in chat service: accounts and sessions, conversations, history, groups and
// the pushes to each user, all in memory. Transports (the WebSocket route) hand it an
// authenticated session; every operation takes the acting user from that session only.
import { randomBytes } from 'node:crypto'
import { CODES, ChatError, badParams } from './codes.mjs'
import { signUserSig, verifyUserSig } from './sig.mjs'

export const C2C = 'C2C'
export const GROUP = 'GROUP'
export const SYSTEM_CONVERSATION = '@TIM#SYSTEM'
export const AT_ALL = '@ALL'
export const GROUP_TYPES = ['Work', 'Public', 'Meeting', 'AVChatRoom', 'Community', 'Private', 'ChatRoom']
export const ROLES = { OWNER: 'Owner', ADMIN: 'Admin', MEMBER: 'Member' }
const JOIN_OPTIONS = ['FreeAccess', 'NeedPermission', 'DisableApply']
const INVITE_OPTIONS = ['DisableInvite', 'FreeAccess', 'NeedPermission']
const REMIND_TYPES = ['AcceptAndNotify', 'AcceptNotNotify', 'Discard']
// Element types a client may send; tips and system notices come from the service only.
const CLIENT_ELEM_TYPES = new Set([
  'TIMTextElem',
  'TIMImageElem',
  'TIMSoundElem',
  'TIMVideoFileElem',
  'TIMFileElem',
  'TIMCustomElem',
  'TIMFaceElem',
  'TIMLocationElem',
  'TIMRelayElem',
])
const TIP = { JOIN: 1, QUIT: 2, KICK: 3, SET_ADMIN: 4, CANCEL_ADMIN: 5, PROFILE: 6, MEMBER_PROFILE: 7 }
const NOTICE = { APPLY: 1, ACCEPTED: 2, REFUSED: 3, KICKED: 4, DISMISSED: 5, QUIT: 8, INVITED: 12 }
const AT = { ME: 1, ALL: 2, ALL_AND_ME: 3 }
// Group changes in profile tips: name 1, avatar 2, introduction 3, notification 4, owner 5,
// custom field 6, mute all 8.
const CHANGE = { name: 1, avatar: 2, introduction: 3, notification: 4, owner: 5, groupCustomField: 6, muteAllMembers: 8 }

const isText = (value) => typeof value === 'string'
const idText = (value, what) => {
  if (!isText(value) || value.trim() === '' || value.length > 128) throw badParams(what)
  return value.trim()
}
const idList = (value, what, max = 500) => {
  if (!Array.isArray(value) || value.length > max) throw badParams(what)
  return [...new Set(value.map((id) => idText(id, what)))]
}
const optionalText = (value, what, max = 4096) => {
  if (value === undefined || value === null) return undefined
  if (!isText(value) || value.length > max) throw badParams(what)
  return value
}
const plainObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)
const clone = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)))
const parseCloud = (text) => {
  if (!isText(text) || !text.trim().startsWith('{')) return null
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}
const seconds = (ms) => Math.floor(ms / 1000)

/**
 * options:
 *   appId            the chat app id signatures are made for
 *   sigKey           the HMAC key of user signatures (Buffer)
 *   sigTtlMs         lifetime of the signatures the service issues
 *   now              the service clock in milliseconds (shared with the marketplace's)
 *   serviceAdmin, businessNoticeSender   the two service accounts
 *   knownUser(id)    whether a marketplace account has this chat id
 *   profileOf(id)    the marketplace's nick name for a chat id, or null
 *   vouch(message)   whether the marketplace vouches for a user's custom element
 *                    ({from, conversationType, to, payload}); claims it when it does
 *   revokeWindowMs   how long a sender may revoke (120 s)
 *   pushLogLimit     pushes kept per user for reconnects
 */
export function createChatService(options) {
  const settings = {
    sigTtlMs: 7 * 24 * 3600 * 1000,
    revokeWindowMs: 120_000,
    pushLogLimit: 20_000,
    pageSize: 20,
    knownUser: () => false,
    profileOf: () => null,
    vouch: () => false,
    ...options,
  }
  const { now } = settings

  let users,
    sessions,
    pushLogs,
    conversations,
    messagesById,
    userConversations,
    unreadTotals,
    hiddenMessages,
    groups,
    relations,
    statusSubscribers,
    switches,
    rules,
    relays,
    counter

  function reset() {
    // Live sockets end too: their clients reconnect into the fresh state and reload it.
    for (const session of sessions?.values() ?? []) session.restart()
    // Chat users that are not (only) marketplace accounts: profiles and those made here.
    users = new Map()
    sessions = new Map() // userID -> session
    pushLogs = new Map() // userID -> { seq, entries }
    conversations = new Map() // conversation key -> { seq, messages }
    messagesById = new Map()
    userConversations = new Map() // userID -> Map(conversationID -> state)
    unreadTotals = new Map() // userID -> sum of the counted states' `counted`
    hiddenMessages = new Map() // userID -> Set(messageID)
    groups = new Map()
    relations = new Map() // userID -> { followers, following, mutual, blacklist, remarks }
    statusSubscribers = new Map() // watched userID -> Set(subscriber userID)
    switches = new Map() // op -> { code, message }
    // Off unless a test turns it on: between users who do not follow each other both ways,
    // one message until the other answers; a chat plan without online status, whose status
    // calls answer every id as a failure.
    rules = { nonMutualOneMessage: false, userStatusUnsupported: false }
    relays = new Map() // downloadKey -> message list
    counter = 0
    for (const [userID, nick] of [
      [settings.serviceAdmin, '系统管理员'],
      [settings.businessNoticeSender, '奎洛通知'],
    ]) {
      if (userID) ensureUser(userID, { nick })
    }
  }

  const newId = (prefix) => `${prefix}${(++counter).toString(36)}${randomBytes(4).toString('hex')}`

  // ---- users and profiles -------------------------------------------------------------

  function ensureUser(userID, profile = {}) {
    let user = users.get(userID)
    if (!user) {
      user = {
        userID,
        nick: settings.profileOf(userID) ?? userID,
        avatar: '',
        selfSignature: '',
        gender: 'Gender_Type_Unknown',
        location: '',
        birthday: 0,
        customInfo: {},
      }
      users.set(userID, user)
    }
    Object.assign(user, Object.fromEntries(Object.entries(profile).filter(([, v]) => v !== undefined)))
    return user
  }
  const userExists = (userID) => users.has(userID) || settings.knownUser(userID)
  const profile = (userID) => {
    const user = users.get(userID) ?? (settings.knownUser(userID) ? ensureUser(userID) : null)
    if (!user) return null
    return {
      ...clone(user),
      profileList: [
        ['Tag_Profile_IM_Nick', user.nick],
        ['Tag_Profile_IM_Image', user.avatar],
        ['Tag_Profile_IM_SelfSignature', user.selfSignature],
        ['Tag_Profile_IM_Gender', user.gender],
        ['Tag_Profile_IM_Location', user.location],
      ].map(([tag, value]) => ({ tag, value })),
    }
  }
  const relationsOf = (userID) => {
    let entry = relations.get(userID)
    if (!entry) relations.set(userID, (entry = { followers: new Set(), following: new Set(), mutual: new Set(), blacklist: new Set(), remarks: new Map() }))
    return entry
  }

  // ---- pushes -------------------------------------------------------------------------

  const logOf = (userID) => {
    let log = pushLogs.get(userID)
    if (!log) pushLogs.set(userID, (log = { seq: 0, entries: [] }))
    return log
  }

  // Every push worth replaying carries the user's next sequence; live-only pushes (typing,
  // channel messages, kicks) carry none.
  function push(userID, event, data, { live = false } = {}) {
    const frame = { event, data }
    if (!live) {
      const log = logOf(userID)
      frame.seq = ++log.seq
      log.entries.push(frame)
      if (log.entries.length > settings.pushLogLimit) log.entries.splice(0, log.entries.length - settings.pushLogLimit)
    }
    sessions.get(userID)?.send(frame)
  }

  // ---- conversations ------------------------------------------------------------------

  const c2cKey = (a, b) => `c2c:${[a, b].sort().join('|')}`
  const conversationKey = (message) => (message.conversationType === C2C ? c2cKey(message.from, message.to) : `group:${message.to}`)
  const conversationIdFor = (message, viewer) =>
    message.conversationType === C2C ? `C2C${message.from === viewer ? message.to : message.from}` : `GROUP${message.to}`

  function conversationState(userID, conversationID) {
    let map = userConversations.get(userID)
    if (!map) userConversations.set(userID, (map = new Map()))
    let entry = map.get(conversationID)
    if (!entry) {
      entry = {
        unreadCount: 0,
        isPinned: false,
        draftText: '',
        messageRemindType: 'AcceptAndNotify',
        groupAtInfoList: [],
        hidden: true,
        clearedSeq: 0,
        readSeq: 0,
        lastSeenAt: 0,
        counted: 0, // what this conversation adds to the user's total unread count
      }
      map.set(conversationID, entry)
    }
    return entry
  }

  // The conversation id, from the viewer's side, as the key of its history.
  function keyOfConversationId(userID, conversationID) {
    const id = idText(conversationID, 'conversationID')
    if (id.startsWith(C2C)) {
      if (!userExists(id.slice(3))) throw new ChatError(CODES.PEER_NOT_FOUND)
      return c2cKey(userID, id.slice(3))
    }
    if (id.startsWith(GROUP)) return `group:${id.slice(5)}`
    throw badParams('conversationID')
  }

  // A former member sees the group's history up to the tip of its leaving, nothing after.
  const visibleTo = (userID, message, state) =>
    message.sequence > (state?.clearedSeq ?? 0) && message.sequence <= (state?.leftSeq ?? Infinity) && !hiddenMessages.get(userID)?.has(message.ID)

  function messageView(message, viewer) {
    const conversationID = conversationIdFor(message, viewer)
    const state = userConversations.get(viewer)?.get(conversationID)
    const isSelf = message.from === viewer
    const group = message.conversationType === GROUP ? groups.get(message.to) : null
    const member = group?.members.get(message.from)
    const sender = users.get(message.from)
    return {
      ID: message.ID,
      conversationID,
      conversationType: message.conversationType,
      type: message.type,
      payload: clone(message.payload),
      from: message.from,
      to: message.to,
      flow: isSelf ? 'out' : 'in',
      isSelf,
      time: message.time,
      clientTime: message.clientTime,
      sequence: message.sequence,
      random: message.random,
      clientSequence: message.clientSequence,
      status: 'success',
      nick: sender?.nick ?? settings.profileOf(message.from) ?? '',
      avatar: sender?.avatar ?? '',
      nameCard: member?.nameCard ?? '',
      friendRemark: relations.get(viewer)?.remarks.get(message.from) ?? '',
      priority: message.priority,
      needReadReceipt: message.needReadReceipt,
      isPeerRead: message.conversationType === C2C && isSelf ? message.peerRead : false,
      readReceiptInfo: message.needReadReceipt && message.conversationType === GROUP ? receiptCounts(message) : { readCount: 0, unreadCount: 0 },
      isRead: isSelf || message.sequence <= (state?.readSeq ?? 0),
      isRevoked: message.isRevoked,
      revoker: message.revoker,
      isModified: message.modifyCount > 0,
      modifier: message.modifier ?? '',
      modifierRole: message.modifierRole ?? '',
      cloudCustomData: message.cloudCustomData,
      localCustomData: '',
      atUserList: [...message.atUserList],
      isExcludedFromUnreadCount: message.isExcludedFromUnreadCount,
      isExcludedFromLastMessage: message.isExcludedFromLastMessage,
      messageForShow: message.messageForShow ?? '',
    }
  }

  function lastMessageOf(userID, key, state) {
    const history = conversations.get(key)?.messages ?? []
    for (let i = history.length - 1; i >= 0; i--) {
      const message = history[i]
      if (!message.isExcludedFromLastMessage && visibleTo(userID, message, state)) return message
    }
    return null
  }

  function conversationView(userID, conversationID) {
    const state = conversationState(userID, conversationID)
    const isGroup = conversationID.startsWith(GROUP)
    const key = isGroup ? `group:${conversationID.slice(5)}` : c2cKey(userID, conversationID.slice(3))
    const last = lastMessageOf(userID, key, state)
    const view = last && messageView(last, userID)
    const group = isGroup ? groups.get(conversationID.slice(5)) : null
    const peer = isGroup ? null : profile(conversationID.slice(3))
    return {
      conversationID,
      type: isGroup ? GROUP : C2C,
      unreadCount: state.unreadCount,
      isPinned: state.isPinned,
      messageRemindType: state.messageRemindType,
      draftText: state.draftText,
      remark: peer ? (relations.get(userID)?.remarks.get(peer.userID) ?? '') : '',
      showName: group?.name ?? peer?.nick ?? '',
      orderKey: last ? last.time * 1e6 + last.sequence : state.lastSeenAt,
      lastMessageTimestamp: last?.time ?? 0,
      userProfile: peer ? { userID: peer.userID, nick: peer.nick, avatar: peer.avatar } : undefined,
      groupProfile: group ? groupSummary(group) : undefined,
      groupAtInfoList: clone(state.groupAtInfoList),
      lastMessage: view
        ? {
            lastTime: view.time,
            lastSequence: view.sequence,
            fromAccount: view.from,
            nick: view.nick,
            nameCard: view.nameCard,
            friendRemark: view.friendRemark,
            type: view.type,
            payload: view.payload,
            messageForShow: messageForShow(last),
            isRevoked: view.isRevoked,
            isPeerRead: view.isPeerRead,
            cloudCustomData: view.cloudCustomData,
            status: 'success',
            isSelf: view.isSelf,
          }
        : null,
    }
  }

  function messageForShow(message) {
    if (message.isRevoked) return '消息已被撤回'
    const forms = {
      TIMTextElem: () => message.payload.text,
      TIMImageElem: () => '[图片]',
      TIMSoundElem: () => '[语音]',
      TIMVideoFileElem: () => '[视频]',
      TIMFileElem: () => '[文件]',
      TIMCustomElem: () => message.payload.description || '[自定义消息]',
      TIMFaceElem: () => '[动画表情]',
      TIMLocationElem: () => '[位置]',
      TIMRelayElem: () => '[聊天记录]',
    }
    return (forms[message.type] ?? (() => message.messageForShow ?? ''))() ?? ''
  }

  const conversationList = (userID) =>
    [...(userConversations.get(userID) ?? new Map())]
      .filter(([, state]) => !state.hidden)
      .map(([conversationID]) => conversationView(userID, conversationID))
      .sort((a, b) => Number(b.isPinned) - Number(a.isPinned) || b.orderKey - a.orderKey)

  const totalUnread = (userID) => unreadTotals.get(userID) ?? 0

  // Kept per change rather than summed per push: a burst touches one conversation at a time.
  // Called after anything that changes a state's unread count, visibility or remind type.
  function recount(userID, state) {
    const counted = !state.hidden && state.messageRemindType !== 'Discard' ? state.unreadCount : 0
    if (counted === state.counted) return
    unreadTotals.set(userID, totalUnread(userID) + counted - state.counted)
    state.counted = counted
  }

  // Only the conversations that changed; one that left the list goes as
  // {conversationID, isDeleted: true}. Clients merge these into the list they loaded.
  function pushConversations(userID, conversationIDs) {
    const states = userConversations.get(userID)
    const changed = [...new Set(conversationIDs)].map((conversationID) =>
      states?.get(conversationID)?.hidden === false ? conversationView(userID, conversationID) : { conversationID, isDeleted: true },
    )
    push(userID, 'CONVERSATION_LIST_UPDATED', changed)
    push(userID, 'TOTAL_UNREAD_MESSAGE_COUNT_UPDATED', totalUnread(userID))
  }

  // ---- messages -----------------------------------------------------------------------

  function checkPayload(type, payload) {
    if (!plainObject(payload)) throw badParams('payload')
    const need = {
      TIMTextElem: ['text'],
      TIMCustomElem: [],
      TIMFaceElem: [],
      TIMImageElem: ['imageInfoArray'],
      TIMSoundElem: ['url'],
      TIMVideoFileElem: ['videoUrl'],
      TIMFileElem: ['fileUrl'],
      TIMLocationElem: [],
      TIMRelayElem: [],
    }[type]
    for (const field of need ?? []) if (payload[field] === undefined) throw badParams(`payload.${field}`)
    if (type === 'TIMTextElem' && !isText(payload.text)) throw badParams('payload.text')
  }

  const recipientsOf = (message) =>
    message.conversationType === C2C ? [...new Set([message.from, message.to])] : [...(groups.get(message.to)?.members.keys() ?? [])]

  // Stores a message and delivers it; `message` holds only what the sender chose, checked.
  // `echo`: the sender's own client did not write it (tips, injected messages), so it gets
  // it too.
  function deliver(message, { onlineOnly = false, echo = false } = {}) {
    const live = onlineOnly || (message.conversationType === GROUP && groups.get(message.to)?.type === 'AVChatRoom')
    const recipients = recipientsOf(message)
    if (live) {
      message.ID = newId('L')
      message.sequence = 0
      for (const userID of recipients) if (userID !== message.from || echo) push(userID, 'MESSAGE_RECEIVED', [messageView(message, userID)], { live: true })
      return message
    }
    const key = conversationKey(message)
    let conversation = conversations.get(key)
    if (!conversation) conversations.set(key, (conversation = { seq: 0, messages: [] }))
    message.sequence = ++conversation.seq
    message.ID = newId('M')
    conversation.messages.push(message)
    messagesById.set(message.ID, message)
    for (const userID of recipients) {
      const conversationID = conversationIdFor(message, userID)
      const state = conversationState(userID, conversationID)
      state.hidden = false
      if (userID !== message.from && !message.isExcludedFromUnreadCount) {
        state.unreadCount += 1
        const atMe = message.atUserList.includes(userID)
        const atAll = message.atUserList.includes(AT_ALL)
        if (atMe || atAll) {
          const atType = atMe && atAll ? AT.ALL_AND_ME : atAll ? AT.ALL : AT.ME
          state.groupAtInfoList.push({ messageSequence: message.sequence, sequence: message.sequence, atType, atTypeArray: [atType], groupID: message.to })
        }
      }
      recount(userID, state)
      if (userID !== message.from || echo) push(userID, 'MESSAGE_RECEIVED', [messageView(message, userID)])
      pushConversations(userID, [conversationID])
    }
    return message
  }

  function sendAs(from, input, { trusted = false } = {}) {
    if (!plainObject(input)) throw badParams('message')
    const conversationType = input.conversationType
    if (conversationType !== C2C && conversationType !== GROUP) throw badParams('conversationType')
    const to = idText(input.to, 'to')
    const type = input.type
    if (!(trusted ? CLIENT_ELEM_TYPES.has(type) || type === 'TIMGroupTipElem' : CLIENT_ELEM_TYPES.has(type))) throw badParams('type')
    checkPayload(type, input.payload)
    const atUserList = input.atUserList === undefined ? [] : idList(input.atUserList, 'atUserList', 1000)
    const cloudCustomData = optionalText(input.cloudCustomData, 'cloudCustomData', 12_000) ?? ''
    if (conversationType === C2C) {
      if (!userExists(to)) throw new ChatError(CODES.PEER_NOT_FOUND)
      if (!trusted && relations.get(to)?.blacklist.has(from)) throw new ChatError(CODES.IN_BLACKLIST)
      if (!trusted && input.onlineUserOnly !== true && rules.nonMutualOneMessage && !mutual(from, to) && unansweredFrom(from, to) > 0) {
        throw new ChatError(CODES.NOT_MUTUAL_LIMIT)
      }
      if (atUserList.length > 0) throw badParams('atUserList')
    } else {
      const group = groups.get(to)
      if (!group) throw new ChatError(CODES.GROUP_NOT_FOUND)
      const member = group.members.get(from)
      if (!trusted) {
        if (!member) throw new ChatError(CODES.NOT_MEMBER)
        if (member.role === ROLES.MEMBER && group.muteAllMembers) throw new ChatError(CODES.GROUP_MUTED)
        if (member.muteUntil > now()) throw new ChatError(CODES.SENDER_MUTED)
        if (atUserList.includes(AT_ALL) && member.role === ROLES.MEMBER) throw new ChatError(CODES.NO_PERMISSION, '仅群主或管理员可 @所有人')
      }
    }
    const payload = clone(input.payload)
    if (type === 'TIMRelayElem' && Array.isArray(payload.messageList)) {
      // Merged messages travel by key; the list itself is fetched with downloadMergerMessage.
      const downloadKey = newId('R')
      relays.set(downloadKey, payload.messageList.slice(0, 300).filter(plainObject).map(clone))
      delete payload.messageList
      payload.downloadKey = downloadKey
    }
    const message = {
      from,
      to,
      conversationType,
      type,
      payload,
      time: seconds(now()),
      clientTime: Number.isInteger(input.clientTime) ? input.clientTime : seconds(now()),
      random: Number.isInteger(input.random) ? input.random : Math.floor(Math.random() * 2 ** 31),
      clientSequence: Number.isInteger(input.clientSequence) ? input.clientSequence : 0,
      priority: isText(input.priority) ? input.priority : 'Normal',
      needReadReceipt: input.needReadReceipt === true,
      cloudCustomData,
      atUserList,
      isExcludedFromUnreadCount: input.isExcludedFromUnreadCount === true || type === 'TIMGroupTipElem',
      isExcludedFromLastMessage: input.isExcludedFromLastMessage === true,
      isRevoked: false,
      revoker: '',
      peerRead: false,
      readers: new Set(),
      modifyCount: 0,
      messageForShow: input.messageForShow,
    }
    // A user's custom element the marketplace vouches for (a paid gift's card) carries the
    // service admin as its writer, the mark clients trust server payloads by.
    if (!trusted && type === 'TIMCustomElem' && settings.vouch({ from, conversationType, to, payload })) {
      message.modifier = settings.serviceAdmin
      message.modifierRole = ''
    }
    const stored = deliver(message, { onlineOnly: input.onlineUserOnly === true, echo: trusted })
    return messageView(stored, from)
  }

  const serviceAccount = (userID) => userID === settings.serviceAdmin || userID === settings.businessNoticeSender
  const mutual = (a, b) => serviceAccount(a) || serviceAccount(b) || relations.get(a)?.mutual.has(b) || relations.get(b)?.mutual.has(a)
  // Messages from `from` to `to` since `to` last wrote back.
  function unansweredFrom(from, to) {
    const history = conversations.get(c2cKey(from, to))?.messages ?? []
    let count = 0
    for (let i = history.length - 1; i >= 0 && history[i].from === from; i--) count += 1
    return count
  }

  function storedMessage(userID, input) {
    const id = plainObject(input) ? (input.ID ?? input.id) : input
    const message = isText(id) ? messagesById.get(id) : null
    if (!message || !recipientsOf(message).includes(userID)) throw new ChatError(CODES.MESSAGE_NOT_FOUND)
    return message
  }

  const groupRole = (groupID, userID) => groups.get(groupID)?.members.get(userID)?.role ?? null
  const isGroupManager = (groupID, userID) => [ROLES.OWNER, ROLES.ADMIN].includes(groupRole(groupID, userID))

  function broadcastUpdate(message, event) {
    for (const userID of recipientsOf(message)) {
      push(userID, event, [messageView(message, userID)])
      pushConversations(userID, [conversationIdFor(message, userID)])
    }
  }

  function revoke(userID, message) {
    if (message.from !== userID) throw new ChatError(CODES.NO_PERMISSION, '只能撤回自己的消息')
    if (now() - message.time * 1000 > settings.revokeWindowMs) throw new ChatError(CODES.REVOKE_TIME_LIMIT)
    if (message.isRevoked) return messageView(message, userID)
    message.isRevoked = true
    message.revoker = userID
    broadcastUpdate(message, 'MESSAGE_REVOKED')
    return messageView(message, userID)
  }

  function modify(userID, message, input) {
    const cloud = input.cloudCustomData === undefined ? message.cloudCustomData : optionalText(input.cloudCustomData, 'cloudCustomData', 12_000)
    const adminMarker = parseCloud(cloud)?.revokeByAdmin === true
    const hadMarker = parseCloud(message.cloudCustomData)?.revokeByAdmin === true
    const manager = message.conversationType === GROUP && isGroupManager(message.to, userID)
    if (adminMarker && !hadMarker && !manager) throw new ChatError(CODES.NO_PERMISSION, '仅群主或管理员可设置管理员撤回')
    if (message.from !== userID) {
      // A manager may only mark another member's message as withdrawn by an admin.
      const payloadChanged = input.payload !== undefined && JSON.stringify(input.payload) !== JSON.stringify(message.payload)
      if (!manager || !adminMarker || payloadChanged) throw new ChatError(CODES.NO_PERMISSION, '只能修改自己的消息')
    }
    if (message.isRevoked) throw new ChatError(CODES.MESSAGE_REVOKED)
    if (input.payload !== undefined && message.from === userID) {
      checkPayload(message.type, input.payload)
      message.payload = clone(input.payload)
    }
    message.cloudCustomData = cloud ?? ''
    message.modifyCount += 1
    // Who changed it last, and as what: clients trust the admin marker only from a manager.
    message.modifier = userID
    message.modifierRole = message.conversationType === GROUP ? (groupRole(message.to, userID) ?? '') : ''
    // A withdrawal by a manager is final: the sender cannot edit the marker away.
    if (adminMarker && !hadMarker) {
      message.isRevoked = true
      message.revoker = userID
    }
    broadcastUpdate(message, 'MESSAGE_MODIFIED')
    return messageView(message, userID)
  }

  function receiptCounts(message) {
    const group = groups.get(message.to)
    const others = group ? group.members.size - 1 : 0
    return { readCount: message.readers.size, unreadCount: Math.max(0, others - message.readers.size) }
  }

  // Marks what the reader has seen; C2C senders see their messages as read by the peer.
  function markRead(userID, conversationID) {
    const key = keyOfConversationId(userID, conversationID)
    const state = conversationState(userID, conversationID)
    const history = conversations.get(key)?.messages ?? []
    const upTo = history.length > 0 ? history[history.length - 1].sequence : 0
    const fresh = history.filter((m) => m.sequence > state.readSeq && m.from !== userID)
    state.readSeq = upTo
    state.unreadCount = 0
    state.groupAtInfoList = []
    recount(userID, state)
    if (conversationID.startsWith(C2C)) {
      const peerRead = fresh.filter((m) => !m.peerRead)
      for (const message of peerRead) message.peerRead = true
      if (peerRead.length > 0)
        push(
          peerRead[0].from,
          'MESSAGE_READ_BY_PEER',
          peerRead.map((m) => messageView(m, m.from)),
        )
    }
    pushConversations(userID, [conversationID])
  }

  function readReceipts(userID, list) {
    if (!Array.isArray(list) || list.length === 0 || list.length > 100) throw badParams('messageList')
    const messages = list.map((item) => storedMessage(userID, item)).filter((m) => m.from !== userID && m.needReadReceipt)
    const groupUpdates = new Map() // sender -> entries
    const peerUpdates = new Map()
    for (const message of messages) {
      if (message.conversationType === C2C) {
        if (message.peerRead) continue
        message.peerRead = true
        if (!peerUpdates.has(message.from)) peerUpdates.set(message.from, [])
        peerUpdates.get(message.from).push(messageView(message, message.from))
      } else if (!message.readers.has(userID)) {
        message.readers.add(userID)
        if (!groupUpdates.has(message.from)) groupUpdates.set(message.from, [])
        groupUpdates.get(message.from).push({ groupID: message.to, messageID: message.ID, ...receiptCounts(message) })
      }
    }
    for (const [sender, entries] of peerUpdates) push(sender, 'MESSAGE_READ_BY_PEER', entries)
    for (const [sender, entries] of groupUpdates) push(sender, 'MESSAGE_READ_RECEIPT_RECEIVED', entries)
  }

  // ---- groups -------------------------------------------------------------------------

  function groupSummary(group) {
    return {
      groupID: group.groupID,
      name: group.name,
      avatar: group.avatar,
      type: group.type,
      introduction: group.introduction,
      notification: group.notification,
      ownerID: group.ownerID,
      createTime: group.createTime,
      memberCount: group.members.size,
      memberNum: group.members.size,
      maxMemberCount: 2000,
      muteAllMembers: group.muteAllMembers,
      joinOption: group.joinOption,
      inviteOption: group.inviteOption,
      groupCustomField: clone(group.groupCustomField),
    }
  }

  function memberView(group, userID) {
    const member = group.members.get(userID)
    const user = profile(userID)
    return {
      userID,
      nick: user?.nick ?? '',
      avatar: user?.avatar ?? '',
      role: member.role,
      nameCard: member.nameCard,
      joinTime: member.joinTime,
      muteUntil: seconds(member.muteUntil),
      muteTime: Math.max(0, seconds(member.muteUntil - now())),
    }
  }

  function groupOf(groupID) {
    const group = groups.get(idText(groupID, 'groupID'))
    if (!group) throw new ChatError(CODES.GROUP_NOT_FOUND)
    return group
  }
  function memberGroup(userID, groupID) {
    const group = groupOf(groupID)
    if (!group.members.has(userID)) throw new ChatError(CODES.NOT_MEMBER)
    return group
  }
  function managedGroup(userID, groupID) {
    const group = memberGroup(userID, groupID)
    if (!isGroupManager(group.groupID, userID)) throw new ChatError(CODES.NO_PERMISSION)
    return group
  }

  function createGroup({
    groupID,
    name,
    type = 'Work',
    ownerID,
    memberList = [],
    joinOption,
    inviteOption,
    introduction = '',
    notification = '',
    avatar = '',
  }) {
    const id = groupID ? idText(groupID, 'groupID') : newId('@TGS#')
    if (groups.has(id)) throw new ChatError(CODES.GROUP_EXISTS)
    if (!GROUP_TYPES.includes(type)) throw badParams('type')
    if (!userExists(ownerID)) throw new ChatError(CODES.PEER_NOT_FOUND)
    const group = {
      groupID: id,
      name: optionalText(name, 'name', 120) ?? id,
      type,
      avatar,
      introduction,
      notification,
      ownerID,
      createTime: seconds(now()),
      muteAllMembers: false,
      joinOption: joinOption ?? (type === 'Work' ? 'DisableApply' : 'NeedPermission'),
      inviteOption: inviteOption ?? 'FreeAccess',
      groupCustomField: [],
      attributes: {},
      members: new Map(),
      applications: [],
    }
    // Checked whole before anything is stored, so a refusal leaves no half-made group.
    const members = memberList.map((entry) => [idText(entry.userID, 'memberList.userID'), entry.role === ROLES.ADMIN ? ROLES.ADMIN : ROLES.MEMBER])
    if (members.some(([userID]) => !userExists(userID))) throw new ChatError(CODES.PEER_NOT_FOUND)
    groups.set(id, group)
    join(group, ownerID, ROLES.OWNER)
    for (const [userID, role] of members) if (userID !== ownerID) join(group, userID, role)
    if (type !== 'AVChatRoom') {
      tip(group, ownerID, TIP.JOIN, [...group.members.keys()])
      for (const userID of group.members.keys()) pushGroupList(userID)
    }
    return groupSummary(group)
  }

  function tip(group, operatorID, operationType, userIDList, extra = {}) {
    if (group.type === 'AVChatRoom') return
    sendAs(
      operatorID,
      {
        conversationType: GROUP,
        to: group.groupID,
        type: 'TIMGroupTipElem',
        payload: {
          operationType,
          operatorID,
          groupProfile: { groupID: group.groupID, name: group.name },
          userIDList,
          memberList: userIDList.filter((id) => group.members.has(id)).map((id) => memberView(group, id)),
          groupChangeInfoList: [],
          memberChangeInfoList: [],
          ...extra,
        },
        messageForShow: '群提示',
      },
      { trusted: true },
    )
  }

  function systemNotice(userID, operationType, group, extra = {}) {
    const message = {
      ID: newId('S'),
      conversationID: SYSTEM_CONVERSATION,
      conversationType: SYSTEM_CONVERSATION,
      type: 'TIMGroupSystemNoticeElem',
      payload: { operationType, groupProfile: { groupID: group.groupID, name: group.name, type: group.type }, ...extra },
      from: SYSTEM_CONVERSATION,
      to: userID,
      flow: 'in',
      isSelf: false,
      time: seconds(now()),
      status: 'success',
    }
    push(userID, 'MESSAGE_RECEIVED', [message])
  }

  const groupListOf = (userID) => [...groups.values()].filter((g) => g.members.has(userID) && g.type !== 'AVChatRoom').map(groupSummary)
  const pushGroupList = (userID) => push(userID, 'GROUP_LIST_UPDATED', groupListOf(userID))
  const managersOf = (group) => [...group.members].filter(([, m]) => m.role !== ROLES.MEMBER).map(([id]) => id)

  function addMembers(group, operatorID, userIDList) {
    const added = userIDList.filter((id) => !group.members.has(id))
    for (const id of added) {
      if (!userExists(id)) throw new ChatError(CODES.PEER_NOT_FOUND)
    }
    for (const id of added) join(group, id)
    if (added.length === 0) return added
    tip(group, operatorID, TIP.JOIN, added)
    for (const id of added) {
      if (id !== operatorID) systemNotice(id, NOTICE.INVITED, group, { operatorID })
      pushGroupList(id)
    }
    return added
  }

  // A member again sees the group's history as a whole.
  function join(group, userID, role = ROLES.MEMBER) {
    group.members.set(userID, { role, nameCard: '', muteUntil: 0, joinTime: seconds(now()) })
    const state = userConversations.get(userID)?.get(`GROUP${group.groupID}`)
    if (state) state.leftSeq = null
  }

  function removeMember(group, operatorID, userID, operationType) {
    tip(group, operatorID, operationType, [userID])
    group.members.delete(userID)
    const state = userConversations.get(userID)?.get(`GROUP${group.groupID}`)
    if (state) {
      state.unreadCount = 0
      state.leftSeq = conversations.get(`group:${group.groupID}`)?.seq ?? 0
      recount(userID, state)
    }
    pushGroupList(userID)
  }

  function updateProfile(userID, params) {
    const group = groupOf(params.groupID)
    const fields = ['name', 'avatar', 'introduction', 'notification', 'muteAllMembers', 'joinOption', 'inviteOption', 'groupCustomField']
    const changes = fields.filter((field) => params[field] !== undefined)
    // Members of a Work group may rename it and change its notice; everything else is the managers'.
    const memberMay = group.type === 'Work' && changes.every((field) => ['name', 'introduction', 'notification', 'avatar'].includes(field))
    if (!group.members.has(userID)) throw new ChatError(CODES.NOT_MEMBER)
    if (!memberMay && !isGroupManager(group.groupID, userID)) throw new ChatError(CODES.NO_PERMISSION)
    for (const field of changes) {
      const value = params[field]
      if (field === 'muteAllMembers' && typeof value !== 'boolean') throw badParams(field)
      if (field === 'joinOption' && !JOIN_OPTIONS.includes(value)) throw badParams(field)
      if (field === 'inviteOption' && !INVITE_OPTIONS.includes(value)) throw badParams(field)
      if (field === 'groupCustomField' && !Array.isArray(value)) throw badParams(field)
      if (['name', 'avatar', 'introduction', 'notification'].includes(field)) optionalText(value, field, 1024)
    }
    for (const field of changes) group[field] = clone(params[field])
    if (changes.length > 0) {
      tip(group, userID, TIP.PROFILE, [], {
        groupChangeInfoList: changes.map((field) => ({
          type: CHANGE[field] ?? 0,
          key: field,
          value: typeof group[field] === 'boolean' ? undefined : group[field],
          boolValue: typeof group[field] === 'boolean' ? group[field] : undefined,
        })),
      })
      for (const id of group.members.keys()) pushGroupList(id)
    }
    return { group: groupSummary(group) }
  }

  function application(group, applicant, note, applicationType) {
    const entry = {
      key: newId('A'),
      groupID: group.groupID,
      groupName: group.name,
      applicant,
      applicantNick: profile(applicant)?.nick ?? '',
      applicantAvatar: profile(applicant)?.avatar ?? '',
      note,
      authentication: note,
      applicationType,
      addTime: seconds(now()),
      messageKey: 0,
    }
    entry.messageKey = counter
    group.applications.push(entry)
    for (const managerID of managersOf(group)) {
      systemNotice(managerID, NOTICE.APPLY, group, { operatorID: applicant, handleMessage: note })
      push(managerID, 'GROUP_APPLICATION_LIST_UPDATED', { applicationList: applicationsFor(managerID) })
    }
    return entry
  }

  const applicationsFor = (userID) =>
    [...groups.values()]
      .filter((group) => isGroupManager(group.groupID, userID))
      .flatMap((group) => group.applications)
      .map(({ key, ...entry }) => ({ ...entry, applicationKey: key }))

  // ---- search -------------------------------------------------------------------------

  function keywords(params) {
    const list = idList(params.keywordList ?? [], 'keywordList', 5).map((k) => k.toLowerCase())
    const all = params.keywordListMatchType === 'and'
    return (text) => {
      const lower = String(text ?? '').toLowerCase()
      return list.length > 0 && (all ? list.every((k) => lower.includes(k)) : list.some((k) => lower.includes(k)))
    }
  }
  function page(list, params) {
    const count = Number.isInteger(params.count) && params.count > 0 ? Math.min(params.count, 100) : 20
    const offset = /^\d+$/.test(String(params.cursor ?? '')) ? Number(params.cursor) : 0
    const slice = list.slice(offset, offset + count)
    return { totalCount: list.length, cursor: offset + count < list.length ? String(offset + count) : '', searchResultList: slice }
  }
  const searchableText = (message) =>
    message.type === 'TIMTextElem'
      ? message.payload.text
      : message.type === 'TIMCustomElem'
        ? `${message.payload.description ?? ''} ${message.payload.data ?? ''}`
        : message.type === 'TIMFileElem'
          ? message.payload.fileName
          : ''

  // ---- the operations a signed-in client calls ------------------------------------------

  const ops = {
    getMyProfile: (userID) => profile(userID),
    getUserProfile: (userID, p) => idList(p.userIDList, 'userIDList', 100).map(profile).filter(Boolean),
    getFriendProfile: (userID, p) => ({
      friendList: idList(p.userIDList, 'userIDList', 100)
        .filter(userExists)
        .map((id) => ({
          userID: id,
          remark: relations.get(userID)?.remarks.get(id) ?? '',
          friendRemark: relations.get(userID)?.remarks.get(id) ?? '',
          profile: profile(id),
        })),
      failureUserIDList: [],
    }),
    updateMyProfile(userID, p) {
      const allowed = ['nick', 'avatar', 'selfSignature', 'gender', 'location', 'birthday']
      const changes = {}
      for (const field of allowed) {
        if (p[field] === undefined) continue
        if (field === 'birthday' ? !Number.isInteger(p[field]) : !isText(p[field]) || p[field].length > 500) throw badParams(field)
        changes[field] = p[field]
      }
      const updated = profile(ensureUser(userID, changes).userID)
      push(userID, 'PROFILE_UPDATED', [updated])
      for (const watcher of statusSubscribers.get(userID) ?? []) push(watcher, 'PROFILE_UPDATED', [updated])
      return updated
    },

    getConversationList(userID, p) {
      const list = conversationList(userID)
      const count = Number.isInteger(p.count) && p.count > 0 ? Math.min(p.count, 100) : 100
      const offset = /^\d+$/.test(String(p.nextReqMessageID ?? '')) ? Number(p.nextReqMessageID) : 0
      const slice = list.slice(offset, offset + count)
      const isFinished = offset + count >= list.length
      return { conversationList: slice, nextReqMessageID: isFinished ? '' : String(offset + count), isFinished, isSyncCompleted: true }
    },
    getConversationProfile(userID, p) {
      const conversationID = idText(p.conversationID, 'conversationID')
      keyOfConversationId(userID, conversationID)
      return { conversation: conversationView(userID, conversationID) }
    },
    getTotalUnreadCount: (userID) => totalUnread(userID),
    setMessageRead: (userID, p) => markRead(userID, p.conversationID),
    pinConversation(userID, p) {
      keyOfConversationId(userID, p.conversationID)
      if (typeof p.isPinned !== 'boolean') throw badParams('isPinned')
      const state = conversationState(userID, p.conversationID)
      state.isPinned = p.isPinned
      state.hidden = false
      recount(userID, state)
      pushConversations(userID, [p.conversationID])
    },
    setConversationDraft(userID, p) {
      keyOfConversationId(userID, p.conversationID)
      const state = conversationState(userID, p.conversationID)
      state.draftText = optionalText(p.draftText, 'draftText', 10_000) ?? ''
      pushConversations(userID, [p.conversationID])
    },
    deleteConversation(userID, p) {
      const ids = idList(p.conversationIDList, 'conversationIDList', 100)
      for (const id of ids) {
        const key = keyOfConversationId(userID, id)
        const state = conversationState(userID, id)
        state.hidden = true
        state.unreadCount = 0
        recount(userID, state)
        if (p.clearHistoryMessage !== false) state.clearedSeq = conversations.get(key)?.seq ?? 0
      }
      pushConversations(userID, ids)
      return { conversationIDList: ids }
    },
    clearHistoryMessage(userID, p) {
      const key = keyOfConversationId(userID, p.conversationID)
      const state = conversationState(userID, p.conversationID)
      state.clearedSeq = conversations.get(key)?.seq ?? 0
      state.unreadCount = 0
      recount(userID, state)
      pushConversations(userID, [p.conversationID])
    },
    setMessageRemindType(userID, p) {
      if (!REMIND_TYPES.includes(p.messageRemindType)) throw badParams('messageRemindType')
      const ids = p.groupID !== undefined ? [`GROUP${memberGroup(userID, p.groupID).groupID}`] : idList(p.userIDList, 'userIDList', 100).map((id) => `C2C${id}`)
      // Every peer must exist before any state changes: no settings for accounts that are not there.
      for (const id of ids) keyOfConversationId(userID, id)
      for (const id of ids) {
        const state = conversationState(userID, id)
        state.messageRemindType = p.messageRemindType
        recount(userID, state)
      }
      pushConversations(userID, ids)
    },

    getMessageList(userID, p) {
      const conversationID = idText(p.conversationID, 'conversationID')
      const key = keyOfConversationId(userID, conversationID)
      const state = userConversations.get(userID)?.get(conversationID)
      // Former members keep what they saw; others read nothing of a group.
      if (key.startsWith('group:') && !groups.get(key.slice(6))?.members.has(userID) && !state) throw new ChatError(CODES.NOT_MEMBER)
      const history = (conversations.get(key)?.messages ?? []).filter((m) => visibleTo(userID, m, state))
      let end = history.length
      if (p.nextReqMessageID) {
        const at = history.findIndex((m) => m.ID === p.nextReqMessageID)
        if (at < 0) throw new ChatError(CODES.MESSAGE_NOT_FOUND)
        end = at
      }
      const start = Math.max(0, end - settings.pageSize)
      const messageList = history.slice(start, end).map((m) => messageView(m, userID))
      return { messageList, nextReqMessageID: start > 0 ? history[start].ID : '', isCompleted: start === 0 }
    },
    sendMessage(userID, p) {
      return { message: sendAs(userID, p.message ?? p, {}) }
    },
    revokeMessage: (userID, p) => ({ message: revoke(userID, storedMessage(userID, p.message ?? p)) }),
    modifyMessage: (userID, p) => ({ message: modify(userID, storedMessage(userID, p.message ?? p), p.message ?? p) }),
    deleteMessage(userID, p) {
      const list = Array.isArray(p.messageList) ? p.messageList : []
      if (list.length === 0 || list.length > 100) throw badParams('messageList')
      const stored = list.map((item) => storedMessage(userID, item))
      const ids = stored.map((m) => m.ID)
      if (!hiddenMessages.has(userID)) hiddenMessages.set(userID, new Set())
      for (const id of ids) hiddenMessages.get(userID).add(id)
      pushConversations(
        userID,
        stored.map((m) => conversationIdFor(m, userID)),
      )
      return { messageList: ids.map((ID) => ({ ID })) }
    },
    findMessage: (userID, p) => ({ message: messageView(storedMessage(userID, p.messageID ?? p.ID), userID) }),
    sendMessageReadReceipt: (userID, p) => readReceipts(userID, p.messageList),
    getMessageReadReceiptList(userID, p) {
      if (!Array.isArray(p.messageList) || p.messageList.length > 100) throw badParams('messageList')
      return {
        messageList: p.messageList
          .map((item) => storedMessage(userID, item))
          .map((m) => ({ ...messageView(m, userID), readReceiptInfo: { messageID: m.ID, ...receiptCounts(m) } })),
      }
    },
    getGroupMessageReadMemberList(userID, p) {
      const message = storedMessage(userID, p.message)
      if (message.conversationType !== GROUP || message.from !== userID) throw new ChatError(CODES.NO_PERMISSION)
      const group = groupOf(message.to)
      const others = [...group.members.keys()].filter((id) => id !== message.from)
      const list = p.filter === 1 ? others.filter((id) => !message.readers.has(id)) : others.filter((id) => message.readers.has(id))
      const offset = /^\d+$/.test(String(p.cursor ?? '')) ? Number(p.cursor) : 0
      const count = Number.isInteger(p.count) && p.count > 0 ? Math.min(p.count, 100) : 100
      const slice = list.slice(offset, offset + count)
      const isCompleted = offset + count >= list.length
      return {
        [p.filter === 1 ? 'unreadUserIDList' : 'readUserIDList']: slice,
        cursor: isCompleted ? '' : String(offset + count),
        isCompleted,
        messageID: message.ID,
      }
    },
    downloadMergerMessage(userID, p) {
      const message = storedMessage(userID, p.message ?? p)
      if (message.type !== 'TIMRelayElem') throw badParams('message')
      return { messageList: clone(relays.get(message.payload.downloadKey) ?? message.payload.messageList ?? []) }
    },
    translateText(userID, p) {
      const list = Array.isArray(p.sourceTextList) ? p.sourceTextList : null
      if (!list || list.length > 100 || !list.every(isText)) throw badParams('sourceTextList')
      const target = idText(p.targetLanguage ?? 'zh', 'targetLanguage')
      return {
        translatedTextList: list.map((text) => `[${target}] ${text}`),
        translatedTextMap: Object.fromEntries(list.map((text) => [text, `[${target}] ${text}`])),
      }
    },
    convertVoiceToText(userID, p) {
      const message = storedMessage(userID, p.message)
      if (message.type !== 'TIMSoundElem') throw badParams('message')
      return { result: `语音消息（${message.payload.second ?? 0} 秒）` }
    },

    getGroupList: (userID) => ({ groupList: groupListOf(userID) }),
    getGroupProfile: (userID, p) => {
      const group = groupOf(p.groupID)
      return { group: { ...groupSummary(group), selfInfo: group.members.has(userID) ? memberView(group, userID) : null } }
    },
    searchGroupByID: (userID, p) => {
      const group = groupOf(p.groupID ?? p)
      return { group: { ...groupSummary(group), selfInfo: group.members.has(userID) ? memberView(group, userID) : null } }
    },
    getGroupsInfo: (userID, p) => ({
      groupList: idList(p.groupIDList, 'groupIDList', 100)
        .map((id) => groups.get(id))
        .filter(Boolean)
        .map(groupSummary),
    }),
    getGroupOnlineMemberCount: (userID, p) => ({ memberCount: [...memberGroup(userID, p.groupID).members.keys()].filter((id) => sessions.has(id)).length }),
    getGroupAttributes: (userID, p) => {
      const group = memberGroup(userID, p.groupID)
      const keys = Array.isArray(p.keyList) && p.keyList.length > 0 ? p.keyList : Object.keys(group.attributes)
      return { groupAttributes: Object.fromEntries(keys.filter((k) => k in group.attributes).map((k) => [k, group.attributes[k]])) }
    },
    getGroupMemberProfile: (userID, p) => {
      const group = memberGroup(userID, p.groupID)
      return {
        memberList: idList(p.userIDList ?? p.userIDs, 'userIDList', 100)
          .filter((id) => group.members.has(id))
          .map((id) => memberView(group, id)),
      }
    },
    getGroupMemberList: (userID, p) => {
      const group = memberGroup(userID, p.groupID)
      // The position of the last page's reply, given back as a number or as its text.
      const offset = Number.isInteger(p.offset) && p.offset >= 0 ? p.offset : /^\d{1,9}$/.test(String(p.offset ?? '')) ? Number(p.offset) : 0
      const count = Number.isInteger(p.count) && p.count > 0 ? Math.min(p.count, 100) : 100
      const ids = [...group.members.keys()]
      const slice = ids.slice(offset, offset + count).map((id) => memberView(group, id))
      return { memberList: slice, offset: offset + slice.length < ids.length ? offset + slice.length : 0 }
    },
    joinGroup(userID, p) {
      const group = groupOf(p.groupID)
      if (group.members.has(userID)) {
        if (group.type === 'AVChatRoom') throw new ChatError(CODES.ALREADY_MEMBER)
        return { status: 'AlreadyInGroup', group: groupSummary(group) }
      }
      if (group.type === 'AVChatRoom' || group.joinOption === 'FreeAccess') {
        join(group, userID)
        if (group.type !== 'AVChatRoom') {
          tip(group, userID, TIP.JOIN, [userID])
          pushGroupList(userID)
        }
        return { status: 'JoinedSuccess', group: groupSummary(group) }
      }
      if (group.joinOption === 'DisableApply' || group.type === 'Work') throw new ChatError(CODES.NO_PERMISSION, '该群不允许申请加入')
      if (!group.applications.some((a) => a.applicant === userID && a.applicationType === 0))
        application(group, userID, optionalText(p.applyMessage, 'applyMessage', 300) ?? '', 0)
      return { status: 'WaitAdminApproval' }
    },
    quitGroup(userID, p) {
      const group = memberGroup(userID, p.groupID ?? p)
      if (group.ownerID === userID && group.type !== 'AVChatRoom') throw new ChatError(CODES.OWNER_CANNOT_QUIT)
      if (group.type === 'AVChatRoom') group.members.delete(userID)
      else removeMember(group, userID, userID, TIP.QUIT)
      return { groupID: group.groupID }
    },
    dismissGroup(userID, p) {
      const group = memberGroup(userID, p.groupID ?? p)
      if (group.ownerID !== userID) throw new ChatError(CODES.NO_PERMISSION)
      groups.delete(group.groupID)
      for (const id of group.members.keys()) {
        systemNotice(id, NOTICE.DISMISSED, group, { operatorID: userID })
        pushGroupList(id)
      }
      return { groupID: group.groupID }
    },
    addGroupMember(userID, p) {
      const group = memberGroup(userID, p.groupID)
      const manager = isGroupManager(group.groupID, userID)
      // Work groups let members invite; elsewhere the invite option decides.
      if (group.type === 'AVChatRoom' || (!manager && group.type !== 'Work' && group.inviteOption === 'DisableInvite')) throw new ChatError(CODES.NO_PERMISSION)
      const ids = idList(p.userIDList, 'userIDList', 100)
      if (!manager && group.inviteOption === 'NeedPermission') {
        for (const id of ids) application(group, id, '', 2)
        return { successUserIDList: [], failureUserIDList: [], existedUserIDList: [], pendingUserIDList: ids }
      }
      const existed = ids.filter((id) => group.members.has(id))
      const added = addMembers(group, userID, ids)
      return { successUserIDList: added, failureUserIDList: [], existedUserIDList: existed, group: groupSummary(group) }
    },
    deleteGroupMember(userID, p) {
      const group = managedGroup(userID, p.groupID)
      const ids = idList(p.userIDList, 'userIDList', 100).filter((id) => group.members.has(id))
      for (const id of ids) {
        const role = group.members.get(id).role
        // Owners are never removed; admins only by the owner.
        if (role === ROLES.OWNER || (role === ROLES.ADMIN && group.ownerID !== userID)) throw new ChatError(CODES.NO_PERMISSION)
      }
      for (const id of ids) {
        removeMember(group, userID, id, TIP.KICK)
        systemNotice(id, NOTICE.KICKED, group, { operatorID: userID })
      }
      return { successUserIDList: ids, group: groupSummary(group) }
    },
    setGroupMemberRole(userID, p) {
      const group = memberGroup(userID, p.groupID)
      if (group.ownerID !== userID) throw new ChatError(CODES.NO_PERMISSION)
      const target = idText(p.userID, 'userID')
      const member = group.members.get(target)
      if (!member) throw new ChatError(CODES.NOT_MEMBER)
      if (![ROLES.ADMIN, ROLES.MEMBER].includes(p.role) || target === userID) throw badParams('role')
      if (member.role !== p.role) {
        member.role = p.role
        tip(group, userID, p.role === ROLES.ADMIN ? TIP.SET_ADMIN : TIP.CANCEL_ADMIN, [target])
      }
      return { group: groupSummary(group), member: memberView(group, target) }
    },
    setGroupMemberNameCard(userID, p) {
      const group = memberGroup(userID, p.groupID)
      const target = p.userID === undefined ? userID : idText(p.userID, 'userID')
      if (!group.members.has(target)) throw new ChatError(CODES.NOT_MEMBER)
      if (target !== userID && !isGroupManager(group.groupID, userID)) throw new ChatError(CODES.NO_PERMISSION)
      group.members.get(target).nameCard = optionalText(p.nameCard, 'nameCard', 64) ?? ''
      tip(group, userID, TIP.MEMBER_PROFILE, [target], { memberChangeInfoList: [{ userID: target, nameCard: group.members.get(target).nameCard }] })
      return { group: groupSummary(group), member: memberView(group, target) }
    },
    setGroupMemberMuteTime(userID, p) {
      const group = managedGroup(userID, p.groupID)
      const target = idText(p.userID, 'userID')
      const member = group.members.get(target)
      if (!member) throw new ChatError(CODES.NOT_MEMBER)
      if (!Number.isInteger(p.muteTime) || p.muteTime < 0 || p.muteTime > 30 * 24 * 3600) throw badParams('muteTime')
      if (member.role === ROLES.OWNER || (member.role === ROLES.ADMIN && group.ownerID !== userID)) throw new ChatError(CODES.NO_PERMISSION)
      member.muteUntil = p.muteTime === 0 ? 0 : now() + p.muteTime * 1000
      tip(group, userID, TIP.MEMBER_PROFILE, [target], { memberList: [{ ...memberView(group, target), muteTime: p.muteTime }] })
      return { group: groupSummary(group), member: memberView(group, target) }
    },
    changeGroupOwner(userID, p) {
      const group = memberGroup(userID, p.groupID)
      if (group.ownerID !== userID) throw new ChatError(CODES.NO_PERMISSION)
      const target = idText(p.newOwnerID, 'newOwnerID')
      if (!group.members.has(target) || target === userID) throw new ChatError(CODES.NOT_MEMBER)
      group.members.get(userID).role = ROLES.MEMBER
      group.members.get(target).role = ROLES.OWNER
      group.ownerID = target
      tip(group, userID, TIP.PROFILE, [], { groupChangeInfoList: [{ type: CHANGE.owner, key: 'ownerID', value: target }] })
      return { group: groupSummary(group) }
    },
    updateGroupProfile: updateProfile,
    setGroupAttributes(userID, p) {
      const group = managedGroup(userID, p.groupID)
      if (!plainObject(p.groupAttributes) || !Object.values(p.groupAttributes).every(isText)) throw badParams('groupAttributes')
      Object.assign(group.attributes, p.groupAttributes)
      for (const id of group.members.keys()) push(id, 'GROUP_ATTRIBUTES_UPDATED', { groupID: group.groupID, groupAttributes: clone(group.attributes) })
      return { groupAttributes: clone(group.attributes) }
    },
    getGroupApplicationList: (userID) => ({ applicationList: applicationsFor(userID) }),
    handleGroupApplication(userID, p) {
      if (!['Agree', 'Reject'].includes(p.handleAction)) throw badParams('handleAction')
      const given = plainObject(p.application) ? p.application : {}
      const group = managedGroup(userID, given.groupID)
      const index = group.applications.findIndex(
        (a) => a.key === given.applicationKey || (a.applicant === given.applicant && a.applicationType === (given.applicationType ?? a.applicationType)),
      )
      if (index < 0) throw new ChatError(CODES.MESSAGE_NOT_FOUND, '申请不存在或已处理')
      const [entry] = group.applications.splice(index, 1)
      if (p.handleAction === 'Agree') addMembers(group, userID, [entry.applicant])
      systemNotice(entry.applicant, p.handleAction === 'Agree' ? NOTICE.ACCEPTED : NOTICE.REFUSED, group, {
        operatorID: userID,
        handleMessage: optionalText(p.handleMessage, 'handleMessage', 300) ?? '',
      })
      for (const managerID of managersOf(group)) push(managerID, 'GROUP_APPLICATION_LIST_UPDATED', { applicationList: applicationsFor(managerID) })
      return { group: groupSummary(group) }
    },

    searchCloudMessages(userID, p) {
      const match = keywords(p)
      const only = p.conversationID ? keyOfConversationId(userID, p.conversationID) : null
      const byConversation = new Map()
      for (const [key, conversation] of conversations) {
        if (only && key !== only) continue
        for (const message of conversation.messages) {
          if (message.isRevoked || !recipientsOf(message).includes(userID)) continue
          const conversationID = conversationIdFor(message, userID)
          if (!visibleTo(userID, message, userConversations.get(userID)?.get(conversationID)) || !match(searchableText(message))) continue
          if (!byConversation.has(conversationID)) byConversation.set(conversationID, [])
          byConversation.get(conversationID).push(messageView(message, userID))
        }
      }
      return page(
        [...byConversation].map(([conversationID, messageList]) => ({ conversationID, messageCount: messageList.length, messageList: messageList.reverse() })),
        p,
      )
    },
    searchCloudUsers(userID, p) {
      const match = keywords(p)
      return page(
        [...users.values()].filter((u) => match(u.userID) || match(u.nick)).map((u) => profile(u.userID)),
        p,
      )
    },
    searchCloudGroups(userID, p) {
      const match = keywords(p)
      return page([...groups.values()].filter((g) => g.type !== 'AVChatRoom' && (match(g.groupID) || match(g.name))).map(groupSummary), p)
    },
    searchCloudGroupMembers(userID, p) {
      const match = keywords(p)
      const ids = p.groupIDList === undefined ? [...groups.keys()] : idList(p.groupIDList, 'groupIDList', 20)
      const results = ids
        .map((id) => groups.get(id))
        .filter((g) => g?.members.has(userID))
        .map((g) => ({
          groupInfo: { groupID: g.groupID, name: g.name },
          memberList: [...g.members.keys()]
            .filter((id) => match(id) || match(profile(id)?.nick) || match(g.members.get(id).nameCard))
            .map((id) => memberView(g, id)),
        }))
        .filter((r) => r.memberList.length > 0)
      return page(results, p)
    },

    getUserStatus(userID, p) {
      const ids = idList(p.userIDList, 'userIDList', 500)
      if (rules.userStatusUnsupported) return { successUserList: [], failureUserList: ids.map(statusUnsupported) }
      return {
        successUserList: ids.filter(userExists).map(statusOf),
        failureUserList: ids.filter((id) => !userExists(id)).map((id) => ({ userID: id, code: CODES.PEER_NOT_FOUND, message: '账号不存在' })),
      }
    },
    subscribeUserStatus(userID, p) {
      const ids = idList(p.userIDList, 'userIDList', 500)
      if (rules.userStatusUnsupported) return { failureUserList: ids.map(statusUnsupported) }
      for (const id of ids) {
        if (!statusSubscribers.has(id)) statusSubscribers.set(id, new Set())
        statusSubscribers.get(id).add(userID)
      }
      push(userID, 'USER_STATUS_UPDATED', ids.filter(userExists).map(statusOf))
      return { failureUserList: [] }
    },
    unsubscribeUserStatus(userID, p) {
      const ids = p.userIDList === undefined ? [...statusSubscribers.keys()] : idList(p.userIDList, 'userIDList', 500)
      for (const id of ids) statusSubscribers.get(id)?.delete(userID)
      return { failureUserList: [] }
    },
  }

  const statusUnsupported = (id) => ({ userID: id, code: 72001, message: '当前套餐包不支持该接口，请升级到旗舰版 (package does not support user status)' })
  const statusOf = (userID) => ({ userID, statusType: sessions.has(userID) ? 1 : 2, customStatus: '', onlineDevices: sessions.has(userID) ? ['web'] : [] })
  const pushStatus = (userID) => {
    for (const watcher of statusSubscribers.get(userID) ?? []) push(watcher, 'USER_STATUS_UPDATED', [statusOf(userID)])
  }

  // ---- sessions -----------------------------------------------------------------------

  /**
   * session: { send(frame), kick(), userID, expiresAt } made by the transport; login fills
   * userID. A second login of the same user kicks the older session. With `lastSeq` (a
   * reconnect) the reply carries every push after it, in order; `resync` says the log no
   * longer reaches back that far.
   */
  function login(session, params) {
    const userID = idText(params.userID, 'userID')
    const { expiresAt } = verifyUserSig({ key: settings.sigKey, appId: settings.appId, userID, userSig: params.userSig, now: now() })
    const previous = sessions.get(userID)
    if (previous && previous !== session) {
      sessions.delete(userID)
      previous.send({ event: 'KICKED_OUT', data: { type: 'multipleAccount' } })
      previous.kick()
    }
    if (session.userID && session.userID !== userID) logout(session)
    session.userID = userID
    session.expiresAt = expiresAt
    session.sigExpiredSent = false
    sessions.set(userID, session)
    ensureUser(userID)
    pushStatus(userID)
    const log = logOf(userID)
    let missed = []
    let resync = false
    if (Number.isInteger(params.lastSeq) && params.lastSeq >= 0) {
      const first = log.entries[0]?.seq ?? log.seq + 1
      resync = params.lastSeq < first - 1 || params.lastSeq > log.seq
      missed = resync ? [] : log.entries.filter((entry) => entry.seq > params.lastSeq)
    }
    return { userID, seq: log.seq, missed, resync }
  }

  function logout(session) {
    if (session.userID && sessions.get(session.userID) === session) {
      sessions.delete(session.userID)
      pushStatus(session.userID)
    }
    session.userID = null
  }

  // Tells a session once that its signature ran out; true when it has.
  function expired(session) {
    if (session.expiresAt > now()) return false
    if (!session.sigExpiredSent) {
      session.sigExpiredSent = true
      session.send({ event: 'SIG_EXPIRED', data: {} })
    }
    return true
  }

  // Called on a timer, so an idle client hears of its expiry too.
  const sweepExpired = () => {
    for (const session of sessions.values()) expired(session)
  }

  // Runs one operation for a signed-in session; one whose signature expired is refused.
  function call(session, op, params) {
    if (!session.userID || sessions.get(session.userID) !== session) throw new ChatError(CODES.NOT_LOGGED_IN)
    if (expired(session)) throw new ChatError(CODES.SIG_EXPIRED)
    const handler = Object.hasOwn(ops, op) ? ops[op] : null
    if (!handler) throw new ChatError(CODES.UNKNOWN_OP, `不支持的操作 ${String(op).slice(0, 64)}`)
    const failure = switches.get(op)
    if (failure) throw new ChatError(failure.code, failure.message)
    return handler(session.userID, plainObject(params) ? params : {})
  }

  // ---- the admin side -----------------------------------------------------------------

  const admin = {
    issueSig: (userID, ttlMs = settings.sigTtlMs) => signUserSig({ key: settings.sigKey, appId: settings.appId, userID, expiresAt: now() + ttlMs }),
    addUsers(list) {
      return list.map((entry) => profile(ensureUser(entry.userID, { nick: entry.nick, avatar: entry.avatar, selfSignature: entry.selfSignature }).userID))
    },
    createGroup,
    inject: (from, message) => {
      if (!userExists(from)) throw new ChatError(CODES.PEER_NOT_FOUND)
      return sendAs(from, message, { trusted: true })
    },
    isGroupMember: (groupID, userID) => groups.get(groupID)?.members.has(userID) === true,
    // What the marketplace's group routes read and change of a group (null: no such group).
    groupView(groupID) {
      const group = groups.get(groupID)
      if (!group) return null
      return {
        name: group.name,
        notification: group.notification,
        createTime: group.createTime,
        roleOf: (userID) => group.members.get(userID)?.role ?? null,
        clearNameCard: (userID) => group.members.has(userID) && (group.members.get(userID).nameCard = ''),
      }
    },
    // Every message of a conversation as the user sees it, oldest first.
    history(userID, conversationID) {
      const key = keyOfConversationId(userID, idText(conversationID, 'conversationID'))
      const state = userConversations.get(userID)?.get(conversationID)
      return (conversations.get(key)?.messages ?? []).filter((m) => visibleTo(userID, m, state)).map((m) => messageView(m, userID))
    },
    relation(userID, kind, userIDList, isAdd) {
      const entry = relationsOf(userID)
      for (const id of userIDList) entry[kind][isAdd ? 'add' : 'delete'](id)
      const event = {
        followers: 'MY_FOLLOWERS_LIST_UPDATED',
        following: 'MY_FOLLOWING_LIST_UPDATED',
        mutual: 'MUTUAL_FOLLOWERS_LIST_UPDATED',
        blacklist: 'BLACKLIST_UPDATED',
      }[kind]
      push(userID, event, kind === 'blacklist' ? [...entry.blacklist] : { userInfoList: userIDList.map((id) => ({ userID: id })), isAdd })
    },
    setRemark: (userID, peerID, remark) => relationsOf(userID).remarks.set(peerID, remark),
    // The marketplace's group calls act as that user, under the same rules.
    dismissAs: (userID, groupID) => ops.dismissGroup(userID, { groupID }),
    applyToGroup: (userID, groupID, applyMessage) => ops.joinGroup(userID, { groupID, applyMessage }),
    setRules(changes) {
      Object.assign(rules, changes)
      return { ...rules }
    },
    setSwitch(op, failure) {
      if (!Object.hasOwn(ops, op)) throw badParams('op')
      if (failure) switches.set(op, failure)
      else switches.delete(op)
      return Object.fromEntries(switches)
    },
    // Closes a user's socket without a goodbye, as a network loss would.
    drop(userID) {
      const session = sessions.get(userID)
      if (!session) return false
      sessions.delete(userID)
      session.drop()
      return true
    },
    snapshot() {
      const unread = {}
      for (const [userID] of userConversations) unread[userID] = totalUnread(userID)
      return {
        users: [...users.keys()],
        online: [...sessions.keys()],
        pushSeq: Object.fromEntries([...pushLogs].map(([id, log]) => [id, log.seq])),
        unread,
        groups: [...groups.values()].map((g) => ({ ...groupSummary(g), members: [...g.members].map(([id, m]) => ({ userID: id, role: m.role })) })),
        messageCount: messagesById.size,
        switches: Object.fromEntries(switches),
        rules: { ...rules },
        // What each user's conversations hold that the list's actions change.
        conversations: Object.fromEntries(
          [...userConversations].map(([userID, map]) => [
            userID,
            [...map].map(([conversationID, { isPinned, messageRemindType, hidden, unreadCount }]) => ({
              conversationID,
              isPinned,
              messageRemindType,
              hidden,
              unreadCount,
            })),
          ]),
        ),
      }
    },
    conversationList,
  }

  // Checks a signature outside a session (the upload route); throws as login does.
  const verify = (userID, userSig) => verifyUserSig({ key: settings.sigKey, appId: settings.appId, userID: idText(userID, 'userID'), userSig, now: now() })

  reset()
  return {
    login,
    logout,
    call,
    verify,
    sweepExpired,
    reset,
    admin,
    ops: Object.keys(ops),
    config: { appId: settings.appId, serviceAdmin: settings.serviceAdmin, businessNoticeSender: settings.businessNoticeSender },
  }
}
