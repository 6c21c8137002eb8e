// Each user's conversations: their state, the views of messages and conversations as that
// user sees them, unread totals, the list pushes, and the conversation operations.
import { CODES, ChatError, badParams } from './codes.mjs'
import { C2C, GROUP, REMIND_TYPES, idText, idList, optionalText, clone } from './model.mjs'

export function installConversations(c) {
  const { settings, users, conversations, userConversations, unreadTotals, hiddenMessages, groups, relations } = c
  const { groupSummary, markRead, memberGroup, profile, push, receiptCounts, userExists } = c.late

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
    // A dismissed group's conversation keeps its name; it has no members left.
    const ended = isGroup && !group ? c.endedGroups.get(conversationID.slice(5)) : null
    const peer = isGroup ? null : profile(conversationID.slice(3))
    return {
      conversationID,
      type: isGroup ? GROUP : C2C,
      unreadCount: state.unreadCount,
      isPinned: state.isPinned,
      messageRemindType: state.messageRemindType,
      draftText: state.draftText,
      remark: peer ? (relations.get(userID)?.remarks.get(peer.userID) ?? '') : '',
      showName: group?.name ?? ended?.name ?? peer?.nick ?? '',
      orderKey: last ? last.time * 1e6 + last.sequence : state.lastSeenAt,
      lastMessageTimestamp: last?.time ?? 0,
      userProfile: peer ? { userID: peer.userID, nick: peer.nick, avatar: peer.avatar } : undefined,
      groupProfile: group ? groupSummary(group) : ended ? { ...ended, memberCount: 0, memberNum: 0 } : undefined,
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
            // Who last wrote it, as on the message itself: a card the service vouched for
            // previews as the service's.
            modifier: view.modifier,
            modifierRole: view.modifierRole,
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

  const ops = {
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
  }

  return {
    c2cKey,
    conversationIdFor,
    conversationKey,
    conversationList,
    conversationState,
    conversationView,
    keyOfConversationId,
    lastMessageOf,
    messageForShow,
    messageView,
    pushConversations,
    recount,
    totalUnread,
    visibleTo,
    ops,
  }
}
