// The conversation record: one shape for the SDK's conversations and their
// last-message snapshots.
import { isTypingStatusCustomData } from '../payloads/signals.js'
import { decodeText, firstPositive, firstText, firstTextOf, isPlainObject, text } from '../../readers.js'
import { ELEMENT_TYPES, normalizeMessage } from './messageRecord.js'
import { mergedSource, messageMarkers, payloadOf } from './source.js'

const SYSTEM_CONVERSATION_IDS = new Set(['@tim#system', 'c2c@tim#system', 'c2c_@tim#system'])
const SYSTEM_TYPE = '@TIM#SYSTEM'
const CHANNEL_GROUP_TYPE = 'AVChatRoom'

export function isSystemConversation(conversation) {
  const id = text(conversation?.conversationID)
  return text(conversation?.type) === SYSTEM_TYPE || text(conversation?.userProfile?.userID) === SYSTEM_TYPE || SYSTEM_CONVERSATION_IDS.has(id.toLowerCase())
}

export const AT_KINDS = Object.freeze({ me: 'at-me', all: 'at-all', allAndMe: 'at-all-at-me' })

const AT_RANK = { [AT_KINDS.allAndMe]: 0, [AT_KINDS.me]: 1, [AT_KINDS.all]: 2 }

// Mention entries of a group conversation, oldest first where the sequences say so.
export function mentionList(groupAtInfoList) {
  const entries = []
  for (const info of Array.isArray(groupAtInfoList) ? groupAtInfoList : []) {
    if (!isPlainObject(info)) continue
    let types = Array.isArray(info.atTypeArray) ? [...new Set(info.atTypeArray.map(Number).filter((value) => value > 0))] : []
    if (!types.length && Number(info.atType) > 0) types = [Number(info.atType)]
    const me = types.some((type) => type === 1 || type === 3)
    const all = types.some((type) => type === 2 || type === 3)
    if (!me && !all) continue
    entries.push({
      kind: me && all ? AT_KINDS.allAndMe : me ? AT_KINDS.me : AT_KINDS.all,
      sequence: firstPositive(info, ['messageSequence', 'sequence', 'seq', '__sequence']),
    })
  }
  return entries.sort((a, b) => (a.sequence > 0 && b.sequence > 0 && a.sequence !== b.sequence ? a.sequence - b.sequence : AT_RANK[a.kind] - AT_RANK[b.kind]))
}

/**
 * The conversation record, or null for conversations without id, system
 * conversations and realtime channels.
 *
 * options: loginUserId; realtimeChannelIds (a Set of joined channel group ids);
 * rememberGroupKind(groupId, groupType) to fill the group kinds registry; now.
 */
export function normalizeConversation(conversation, options = {}) {
  if (!isPlainObject(conversation)) return null
  const { loginUserId = '', realtimeChannelIds = null, rememberGroupKind = null, now = Date.now } = options
  const id = text(conversation.conversationID ?? conversation.conversationId)
  if (!id || isSystemConversation(conversation)) return null
  const group = isPlainObject(conversation.groupProfile) ? conversation.groupProfile : {}
  const user = isPlainObject(conversation.userProfile) ? conversation.userProfile : {}
  const groupId = text(group.groupID) || id.replace(/^GROUP/i, '')
  const groupType = text(group.type)
  if (groupType === CHANNEL_GROUP_TYPE) return null
  const kind = /GROUP/.test(text(conversation.type)) || /^GROUP/i.test(id) || id.startsWith('group_') ? 'group' : 'c2c'
  if (kind === 'group' && realtimeChannelIds?.has?.(groupId)) return null
  if (kind === 'group' && groupType && typeof rememberGroupKind === 'function') rememberGroupKind(groupId, groupType)

  const last = isPlainObject(conversation.lastMessage) ? conversation.lastMessage : {}
  const userId = text(user.userID) || firstText(conversation, ['userID', 'userId']) || id.replace(/^C2C@?/, '')
  const title =
    firstText(last, ['friendRemark']) ||
    firstText(conversation, ['remark']) ||
    firstText(user, ['nick', 'nickName']) ||
    firstText(group, ['name', 'groupName']) ||
    firstText(conversation, ['showName', 'conversationName']) ||
    (kind === 'group' ? '群聊' : userId || '会话')

  const record = lastMessageRecord(conversation, id, last, loginUserId, now)
  const lastSource = mergedSource(last)
  const markers = messageMarkers(last, lastSource)
  const senderId = firstTextOf([last, lastSource], ['fromAccount', 'sender', 'from', 'userID', 'userId'])
  const me = text(loginUserId)
  const lastMessageIsSelf =
    senderId && me ? senderId === me : text(last.flow) === 'out' || [last.isSelf, last.isFromSelf, last.isMe].some((value) => value === true)
  const mentions = mentionList(conversation.groupAtInfoList)
  const preview = record ? record.previewText : ''

  let sortTimeMs = firstPositive(last, ['lastTime', 'lastTimeStamp', 'time']) || firstPositive(conversation, ['lastMessageTimestamp', 'orderkey', 'orderKey'])
  if (sortTimeMs > 0 && sortTimeMs < 1e12) sortTimeMs *= 1000
  const remindType = conversation.messageRemindType

  return {
    id,
    kind,
    userId,
    title,
    preview,
    previewBody: preview,
    unread: Math.max(0, firstPositive(conversation, ['unreadCount'])),
    pinned: conversation.isPinned === true,
    muted: text(remindType) ? text(remindType) !== 'AcceptAndNotify' : Number(conversation.recvOpt || 0) !== 0,
    avatar: firstText(user, ['avatar', 'avatarUrl', 'faceUrl']) || firstText(group, ['avatar', 'faceUrl']) || ([...title][0] ?? '').toUpperCase(),
    members: firstPositive(group, ['memberCount', 'memberNum']),
    sortTimeMs: sortTimeMs || now(),
    atMe: mentions.some((entry) => entry.kind !== AT_KINDS.all),
    atAll: mentions.some((entry) => entry.kind !== AT_KINDS.me),
    atInfoList: mentions,
    atInfoSynced: Array.isArray(conversation.groupAtInfoList),
    lastMessageType: text(lastSource.type) || text(last.type),
    lastMessageStatus: text(last.status),
    lastMessageIsSelf,
    lastMessagePeerRead: last.isPeerRead === true,
    lastMessageIsRevoked: markers.isRevoked,
    lastMessageIsSilentDeleted: markers.isSilentDeleted,
    lastMessageSenderId: senderId,
    lastMessageSenderNick: firstText(last, ['nick', 'nickName', 'senderNick']),
    lastMessageSenderNameCard: firstText(last, ['nameCard', 'senderNameCard']),
    lastMessageFriendRemark: firstText(last, ['friendRemark']) || firstText(conversation, ['remark']),
    lastMessageTipOperatorId: record?.tipOperatorId ?? '',
    lastMessageIsWeakSignal:
      (text(lastSource.type) || text(last.type)) === ELEMENT_TYPES.custom && isTypingStatusCustomData(decodeText(payloadOf(lastSource).data)),
    draftText: text(conversation.draftText),
  }
}

// The last-message snapshot as a message record (for its preview); null when the
// snapshot is empty or stays out of the lists.
function lastMessageRecord(conversation, id, last, loginUserId, now) {
  if (!Object.keys(last).length) return null
  return normalizeMessage({ conversationID: id, time: last.lastTime, ...last }, { loginUserId, includeTypingStatus: true, includeSilentDeleted: true, now })
}

export function normalizeConversations(list, options) {
  return (Array.isArray(list) ? list : []).map((conversation) => normalizeConversation(conversation, options)).filter(Boolean)
}
