// Payloads that are not chat messages: typing state, realtime signals of the channel
// groups, and platform business notices.
import { isBusinessNoticeSender } from '../chatAccounts.js'
import { decodeText, isPlainObject, parseJsonObject, text } from '../../readers.js'
import { customElementData } from './envelope.js'

// ---- typing state ----

export const TYPING_STATUS_BUSINESS_ID = 'user_typing_status'

export function buildTypingStatusData({ isTyping } = {}) {
  return JSON.stringify({
    businessID: TYPING_STATUS_BUSINESS_ID,
    typingStatus: isTyping ? 1 : 0,
    userAction: 14,
    version: 0,
    actionParam: isTyping ? 'EIMAMSG_InputStatus_Ing' : 'EIMAMSG_InputStatus_End',
  })
}

export const typingStatusElement = (state) => ({ data: buildTypingStatusData(state), description: '', extension: '' })

// A cut-off text that names the typing id still counts: typing state is sent often
// and a broken one must not show up as a message.
export function isTypingStatusCustomData(payload) {
  const value = decodeText(payload)
  if (!value.includes(TYPING_STATUS_BUSINESS_ID)) return false
  try {
    const parsed = JSON.parse(value)
    return isPlainObject(parsed) && parsed.businessID === TYPING_STATUS_BUSINESS_ID
  } catch {
    return true
  }
}

// ---- realtime signals ----

export const HALL_SIGNAL_SCHEMA = 'sarvon.hall.signal.v1'
export const REALTIME_SIGNAL_SCHEMAS = Object.freeze([HALL_SIGNAL_SCHEMA])

export function parseRealtimeSignal(payload) {
  const value = decodeText(payload)
  if (!value.includes('"schema"')) return null
  const signal = parseJsonObject(value)
  if (!signal || !REALTIME_SIGNAL_SCHEMAS.includes(text(signal.schema))) return null
  return {
    schema: text(signal.schema),
    event: text(signal.event).toUpperCase(),
    orderId: text(signal.orderId),
    gameId: text(signal.gameId),
    serviceType: text(signal.serviceType),
  }
}

const groupIdOfMessage = (message) =>
  text(message.groupID) || text(message.groupId) || text(message.conversationID ?? message.conversationId).replace(/^GROUP/i, '')

// The signal a received message carries, with its channel's `groupId`, or null. Only custom elements of group
// conversations on a channel this client joined carry signals: anyone can send the
// same JSON in a one-to-one chat or an ordinary group, and that stays a message.
export function realtimeSignalOfMessage(message, joinedChannelIds) {
  if (!isPlainObject(message) || text(message.type) !== 'TIMCustomElem') return null
  const conversationId = text(message.conversationID ?? message.conversationId)
  const isGroup = text(message.conversationType).toUpperCase() === 'GROUP' || /^GROUP/i.test(conversationId)
  if (!isGroup) return null
  const groupId = groupIdOfMessage(message)
  if (!groupId || !joinedChannelIds?.has?.(groupId)) return null
  const signal = parseRealtimeSignal(customElementData(message.payload))
  // Followers check the signal came through their own channel.
  return signal && { ...signal, groupId }
}

// ---- business notices ----

export const BUSINESS_NOTICE_SCHEMA = 'sarvon.biz.notice.v1'

// Only the configured notice sender writes platform notices; the schema id in
// anybody else's payload makes an ordinary message.
export function isPlatformNotice(message) {
  if (!isPlainObject(message)) return false
  const sender = text(message.from) || text(message.fromAccount) || text(message.sender)
  return isBusinessNoticeSender(sender)
}

export function parseBusinessNotice(payload) {
  const notice = parseJsonObject(decodeText(payload))
  if (!notice) return null
  return {
    title: text(notice.title),
    content: text(notice.content),
    targetType: text(notice.targetType).toUpperCase(),
    bizType: text(notice.bizType).toUpperCase(),
  }
}
