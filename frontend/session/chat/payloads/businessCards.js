// Cards the server writes into chats: order progress, quotes, order splits, community
// moments, gifts and provider cards, plus group notices. Required fields missing make
// the payload no card at all, so a broken card never shows half-filled.
import { cutText, storedBool, text } from '../../readers.js'
import { intField, readEnvelope } from './envelope.js'

export const BUSINESS_CARD_TYPES = Object.freeze({
  orderProgress: 'zq_order_progress',
  orderQuote: 'zq_order_quote',
  orderSplit: 'zq_order_split',
  moment: 'zq_moment',
  gift: 'zq_gift',
  card: 'zq_card',
  groupNotice: 'zq_group_notice',
})

const readers = [
  [
    BUSINESS_CARD_TYPES.orderProgress,
    (d) => {
      const card = pick(d, ['orderId', 'orderNo', 'action', 'status', 'title', 'content', 'imageUrl', 'buyerIm', 'providerIm'])
      if (!card.orderId || !card.title) return null
      return { kind: 'order-progress', ...card, atMs: intField(d.at) }
    },
  ],
  [
    BUSINESS_CARD_TYPES.orderQuote,
    (d) => {
      const card = pick(d, ['quoteId', 'quoteNo', 'orderSource', 'issuerType', 'status', 'title', 'content', 'amount', 'zoneName'])
      if (!card.quoteId || !card.title) return null
      return { kind: 'order-quote', ...card, quoteKind: text(d.quoteKind).toUpperCase() || 'CUSTOM', expireAtMs: intField(d.expireAt) }
    },
  ],
  [
    BUSINESS_CARD_TYPES.orderSplit,
    (d) => {
      const card = pick(d, ['orderId', 'orderNo', 'percent', 'gameName', 'title', 'ownerName', 'estimate', 'invitee'])
      if (!card.orderId || !card.percent) return null
      const invitedAt = d.invitedAt === undefined || d.invitedAt === null ? null : intField(d.invitedAt)
      return { kind: 'order-split', ...card, slotNo: intField(d.slotNo), invitedAt }
    },
  ],
  [
    BUSINESS_CARD_TYPES.moment,
    (d) => {
      const card = pick(d, ['momentId', 'authorName', 'authorAvatar', 'content', 'mediaKind', 'coverUrl', 'gameName', 'gameIconUrl', 'gameThemeColor'])
      if (!card.momentId) return null
      return { kind: 'moment', ...card, mediaCount: intField(d.mediaCount) }
    },
  ],
  [
    BUSINESS_CARD_TYPES.gift,
    (d) => {
      const giftNo = text(d.giftNo)
      const giftName = text(d.giftName)
      if (!giftNo && !giftName) return null
      return {
        kind: 'gift',
        giftNo,
        giftName: giftName || '礼物',
        quantity: Math.max(1, d.quantity === undefined ? 1 : intField(d.quantity)),
        senderName: text(d.senderName),
        receiverImUserId: text(d.receiverImUserId),
        pngUrl: text(d.pngOssId),
        svgaUrl: text(d.svgaOssId),
      }
    },
  ],
  [
    BUSINESS_CARD_TYPES.card,
    (d) => {
      const publicUserId = text(d.userId)
      if (!publicUserId) return null
      const nickname = text(d.nickname)
      return {
        kind: 'provider-card',
        publicUserId,
        displayName: nickname || publicUserId,
        avatarUrl: text(d.avatar),
        bio: text(d.bio),
        skillText: text(d.skillText),
        imUserId: text(d.imUserId),
      }
    },
    // A plain user card shares the type; only a provider's card is a business card.
    (d) => storedBool(d.provider),
  ],
]

function pick(data, keys) {
  return Object.fromEntries(keys.map((key) => [key, text(data[key])]))
}

// The business card a payload text carries, or null. The first type that matches
// decides; a card of that type without its required fields is no card.
export function parseTovelBusinessCard(payload) {
  const envelope = readEnvelope(payload)
  if (!envelope) return null
  for (const [type, read, matches] of readers) {
    if (envelope.type !== type) continue
    if (matches && !matches(envelope.data)) continue
    return read(envelope.data)
  }
  return null
}

// {text, event} of a group notice, or null.
export function parseGroupNotice(payload) {
  const envelope = readEnvelope(payload)
  if (!envelope || envelope.type !== BUSINESS_CARD_TYPES.groupNotice) return null
  const noticeText = text(envelope.data.text)
  return noticeText ? { text: noticeText, event: text(envelope.data.event) } : null
}

// Who may write what. Anybody can put any payload into a custom element, so a card is
// believed by its kind: users share community moments themselves; every other card and
// every group notice the service writes, or vouches for as the message's writer (a paid
// gift's card, delivered by the payer). `serviceWritten`: the service sent or vouched for
// the message (its record's `isServiceWritten`).
const USER_WRITTEN_CARDS = new Set(['moment'])

export const mayShowCard = (card, serviceWritten) => Boolean(card) && (serviceWritten === true || USER_WRITTEN_CARDS.has(card.kind))

// The card a message's payload shows: null when there is none or its writer may not write it.
export function shownBusinessCard(payload, serviceWritten) {
  const card = parseTovelBusinessCard(payload)
  return mayShowCard(card, serviceWritten) ? card : null
}

// The group notice a message's payload shows: only the service writes them.
export const shownGroupNotice = (payload, serviceWritten) => (serviceWritten === true ? parseGroupNotice(payload) : null)

const MOMENT_SUMMARY_CHARS = 24

export function businessCardSummary(card) {
  switch (card?.kind) {
    case 'order-progress':
      return card.content ? `[订单进度] ${card.title} · ${card.content}` : `[订单进度] ${card.title}`
    case 'order-quote': {
      const label = card.quoteKind === 'PACKAGE' ? '[套餐]' : '[自定义订单]'
      return card.amount ? `${label} ${card.title} · ¥${card.amount}` : `${label} ${card.title}`
    }
    case 'order-split':
      return `[订单分份] 邀请你分得 ${card.percent}%`
    case 'moment': {
      const content = card.content ? cutText(card.content, MOMENT_SUMMARY_CHARS) : ''
      if (card.authorName && content) return `[社区动态] ${card.authorName}：${content}`
      if (content || card.authorName) return `[社区动态] ${content || card.authorName}`
      return '[社区动态]'
    }
    case 'gift':
      return `[礼物] ${card.giftName}`
    case 'provider-card':
      return `[大神卡] ${card.displayName}`
    default:
      return ''
  }
}

// ---- order progress presentation ----

export const ORDER_PROGRESS_STEPS = Object.freeze(['已接单', '服务中', '待确认', '已完成'])

const STEP_OF_STATUS = { ACCEPTED: 0, IN_SERVICE: 1, SUBMITTED: 2, REVIEW: 3, COMPLETED: 3 }

const STATUS_LABELS = {
  PENDING_PAYMENT: '待支付',
  PENDING_DISPATCH: '待分配',
  HALL_OPEN: '大厅待抢',
  WAITING_ACCEPT: '待接单',
  ACCEPTED: '已接单',
  IN_SERVICE: '服务中',
  SUBMITTED: '待确认',
  REVIEW: '待评价',
  COMPLETED: '已完成',
  CANCELLED: '已取消',
  REFUNDED: '已退款',
  DISPUTE: '纠纷中',
}

const statusKey = (status) => text(status).toUpperCase()

export function orderProgressStep(status) {
  return STEP_OF_STATUS[statusKey(status)] ?? null
}

export function orderProgressTone(status) {
  switch (statusKey(status)) {
    case 'REVIEW':
    case 'COMPLETED':
      return 'success'
    case 'DISPUTE':
      return 'danger'
    case 'CANCELLED':
    case 'REFUNDED':
      return 'closed'
    default:
      return 'active'
  }
}

export function orderProgressStatusLabel(status) {
  return Object.hasOwn(STATUS_LABELS, statusKey(status)) ? STATUS_LABELS[statusKey(status)] : ''
}

export function shortOrderNo(orderNo) {
  const value = text(orderNo)
  return value.length > 6 ? value.slice(-6) : value
}
