// Messages: checks, storage and delivery, revoke and modify, read receipts, and the message
// operations.
import { CODES, ChatError, badParams } from './codes.mjs'
import { C2C, GROUP, AT_ALL, ROLES, CLIENT_ELEM_TYPES, AT, isText, idText, idList, optionalText, plainObject, clone, parseCloud, seconds } from './model.mjs'

export function installMessages(c) {
  const { settings, now, conversations, messagesById, userConversations, hiddenMessages, groups, relations, rules, relays, newId } = c
  const {
    conversationIdFor,
    conversationKey,
    conversationState,
    groupOf,
    groupRole,
    isGroupManager,
    keyOfConversationId,
    messageView,
    mutual,
    push,
    pushConversations,
    recount,
    unansweredFrom,
    userExists,
    visibleTo,
  } = c.late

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
      // A one-to-one conversation has two ends: the marketplace refuses a chat with oneself
      // as it refuses favouriting or reporting oneself, whatever a client lets through.
      if (!trusted && to === from) throw new ChatError(CODES.BAD_PARAMS, '不能给自己发消息')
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
    // service admin as its writer, the mark clients trust server payloads by; so does a card
    // the marketplace itself writes into a user's conversation (an injected one it vouches for).
    const vouched = trusted ? input.vouched === true : settings.vouch({ from, conversationType, to, payload })
    if (type === 'TIMCustomElem' && vouched) {
      message.modifier = settings.serviceAdmin
      message.modifierRole = ''
    }
    const stored = deliver(message, { onlineOnly: input.onlineUserOnly === true, echo: trusted })
    const view = messageView(stored, from)
    // The marketplace's reaction to a user's direct message (a staff member's offline reply)
    // comes after the message itself; an online-only signal (typing) is no message to answer.
    if (!trusted && conversationType === C2C && input.onlineUserOnly !== true) queueMicrotask(() => settings.afterSend({ from, to }))
    return view
  }

  function storedMessage(userID, input) {
    const id = plainObject(input) ? (input.ID ?? input.id) : input
    const message = isText(id) ? messagesById.get(id) : null
    if (!message || !recipientsOf(message).includes(userID)) throw new ChatError(CODES.MESSAGE_NOT_FOUND)
    return message
  }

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

  const ops = {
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
  }

  return { broadcastUpdate, checkPayload, deliver, markRead, modify, readReceipts, receiptCounts, recipientsOf, revoke, sendAs, storedMessage, ops }
}
