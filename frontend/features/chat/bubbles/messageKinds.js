// Which bubble draws a message: the kind rules and the wallet payloads behind red
// packets and transfers (their preview texts are the display texts').
import { shownBusinessCard, shownGroupNotice } from '../../../session/chat/payloads/businessCards.js'
import { isPlainObject, parseJsonObject, text } from '../../../session/readers.js'

export const MESSAGE_KINDS = Object.freeze([
  'system',
  'image',
  'video',
  'audio',
  'file',
  'relay',
  'sticker',
  'user-card',
  'mini-program',
  'business-card',
  'wallet-app-guide',
  'text',
  'custom-fallback',
])

const CALL_RECORD = /^\[(?:语音|视频)?通话\]$/
const GROUP_LIFECYCLE = /(群聊|群组|社群).*(创建|解散)|(创建群组|创建社群|解散群聊|解散群组|解散社群)/

// Parsing the card is the costly part of the rules; a message object keeps its answer.
const cardMemo = new WeakMap()

// The card a message record draws: null without one, or when its sender may not write
// that kind (the list preview's rule: the record's `isServiceWritten`).
export function businessCardOf(message) {
  if (!isPlainObject(message)) return null
  if (cardMemo.has(message)) return cardMemo.get(message)
  const card = shownBusinessCard(message.customData, message.isServiceWritten)
  cardMemo.set(message, card)
  return card
}

const RED_PACKET_TYPES = new Set(['zq_red_packet', 'red_packet', 'redpacket', 'hongbao'])
const TRANSFER_TYPES = new Set(['zq_transfer', 'transfer'])

// {kind: "red-packet" | "transfer" | "wallet-tip", fields} of a custom payload, or null.
export function walletPayloadOf(customData) {
  const raw = text(customData)
  if (!raw) return null
  const outer = parseJsonObject(raw)
  if (outer) {
    const type = text(outer.type).toLowerCase()
    const inner = typeof outer.data === 'string' ? parseJsonObject(outer.data) : outer.data
    const fields = isPlainObject(inner) ? inner : outer
    if (RED_PACKET_TYPES.has(type)) return { kind: 'red-packet', fields }
    if (TRANSFER_TYPES.has(type)) return { kind: 'transfer', fields }
    if (type === 'zq_wallet_tip') return { kind: 'wallet-tip', fields }
    return null
  }
  const lower = raw.toLowerCase()
  if (['red_packet', 'redpacket', 'hongbao', '红包'].some((word) => lower.includes(word))) return { kind: 'red-packet', fields: {} }
  if (lower.includes('zq_transfer') || lower.includes('"transfer"')) return { kind: 'transfer', fields: {} }
  return null
}

const isGroupLifecycle = (message) =>
  text(message.customData) === 'group_create' || GROUP_LIFECYCLE.test(text(message.previewText)) || GROUP_LIFECYCLE.test(text(message.text))

function customKind(message) {
  if (message.stickerUrl || message.stickerAssetId || message.stickerLocalKey) return 'sticker'
  if (message.userCard) return 'user-card'
  if (message.miniProgram) return 'mini-program'
  if (businessCardOf(message)) return 'business-card'
  const wallet = walletPayloadOf(message.customData)
  if (wallet && wallet.kind !== 'wallet-tip') return 'wallet-app-guide'
  if (CALL_RECORD.test(text(message.text)) || isGroupLifecycle(message)) return 'text'
  return 'custom-fallback'
}

// The bubble kind of a message record.
export function messageKindOf(message) {
  if (!isPlainObject(message)) return 'text'
  const type = text(message.type)
  if (message.isRevoked || type === 'TIMGroupTipElem' || type === 'TIMGroupSystemNoticeElem') return 'system'
  if (type === 'TIMCustomElem' && shownGroupNotice(message.customData, message.isServiceWritten)) return 'system'
  switch (type) {
    case 'TIMImageElem':
      return message.imageUrl ? 'image' : 'text'
    case 'TIMVideoFileElem':
      return message.videoUrl || message.videoSnapshotUrl ? 'video' : 'text'
    case 'TIMSoundElem':
      return message.soundUrl ? 'audio' : 'text'
    case 'TIMFileElem':
      return message.fileName || message.fileUrl ? 'file' : 'text'
    case 'TIMRelayElem':
      return 'relay'
    case 'TIMCustomElem':
      return customKind(message)
    default:
      return 'text'
  }
}

// ---- wallet amounts ----

// A transfer's amount in cents: `amountCents`, else `amount`.
export function transferCentsOf(fields) {
  for (const value of [fields?.amountCents, fields?.amount]) {
    if (value === undefined || value === null || value === '') continue
    const number = Number(value)
    if (Number.isFinite(number)) return number
  }
  return 0
}
