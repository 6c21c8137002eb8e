/*
 * Which actions a message offers, in which section, and where the menu opens. Pure
 * rules over a message record and the view's context, so they can be tested alone.
 */
import { BUSINESS_NOTICE_SCHEMA } from '../../../session/chat/payloads/signals.js'
import { shownBusinessCard, shownGroupNotice } from '../../../session/chat/payloads/businessCards.js'
import { readWalletPayload } from '../../../session/chat/payloads/wallet.js'
import { ELEMENT_TYPES as E } from '../../../session/chat/records/messageRecord.js'
export { muteDurationText } from '../../../shared/format/durations.js'

export const REVOKE_WINDOW_S = 120
export const MENU_WIDTH = 204
export const MENU_OFFSET = 4
export const MENU_MARGIN = 12
const OK_STATUSES = new Set(['', 'success', 'succ'])
const FAILED_STATUSES = new Set(['fail', 'failed', 'error'])
const NO_MENU_CARDS = new Set(['order-progress', 'order-quote', 'order-split', 'gift'])
const NO_REPLY_CARDS = new Set(['gift'])
const VOTE_TYPES = new Set(['zq_vote', 'zq_poll', 'vote', 'poll'])
const VOTE_KEYS = ['voteid', 'pollid', 'vote_id', 'poll_id']
const FAVORITE_TYPES = new Set([E.text, E.image, E.video, E.file])

const statusOf = (message) => String(message?.status ?? '').toLowerCase()
export const isSent = (message) => OK_STATUSES.has(statusOf(message))
export const isFailed = (message) => FAILED_STATUSES.has(statusOf(message))
const isTip = (message) => message?.type === E.groupTip || message?.type === E.groupSystemNotice
const customData = (message) => (message?.type === E.custom ? String(message.customData ?? '') : '')

// Read as the bubbles draw them: a notice or card its sender may not write is a plain custom message.
export const isGroupNoticeEvent = (message) => Boolean(customData(message) && shownGroupNotice(customData(message), message.isServiceWritten))

// The group was dismissed: a notice of that event the service wrote. Members can send any
// payload, so one of theirs never closes the group's composer.
export const isDismissalNotice = (message) => /dismiss/i.test(shownGroupNotice(customData(message), message?.isServiceWritten)?.event ?? '')

// Group tips and notices, revoked messages and group notice events: drawn centred.
export function isSystemMessage(message) {
  return isTip(message) || message?.isRevoked === true || isGroupNoticeEvent(message)
}

export function isVoteMessage(message) {
  const data = customData(message)
  if (!data) return false
  const lower = data.toLowerCase()
  if (data.includes('投票')) return true
  let parsed
  try {
    parsed = JSON.parse(lower)
  } catch {
    return false
  }
  if (!parsed || typeof parsed !== 'object') return false
  return VOTE_TYPES.has(parsed.type) || VOTE_KEYS.some((key) => Object.hasOwn(parsed, key))
}

const walletOf = (message) => (customData(message) ? readWalletPayload(customData(message)) : null)
const cardOf = (message) => (customData(message) ? shownBusinessCard(customData(message), message.isServiceWritten) : null)

export function canOpenMessageMenu(message) {
  if (!message || isSystemMessage(message)) return false
  if (walletOf(message)) return false
  if (NO_MENU_CARDS.has(cardOf(message)?.kind)) return false
  return !customData(message).includes(BUSINESS_NOTICE_SCHEMA)
}

// Owner: "OWNER" in the role or "300"/"400"; admin: "ADMIN" or "200".
export function isOwnerRole(role) {
  const value = String(role ?? '').toUpperCase()
  return value.includes('OWNER') || value === '300' || value === '400'
}
export function isAdminRole(role) {
  const value = String(role ?? '').toUpperCase()
  return value.includes('ADMIN') || value === '200'
}
export const isManagerRole = (role) => isOwnerRole(role) || isAdminRole(role)

export function revokeAllowed(message, nowMs) {
  if (!message?.isSelf || !isSent(message) || !message.messageID) return false
  return Math.floor(nowMs / 1000) - Math.floor((Number(message.timestampMs) || 0) / 1000) < REVOKE_WINDOW_S
}

/**
 * ctx: now (ms), isGroupAdmin, memberStates (user id -> {role, muteTime seconds}),
 * translationAvailable, voiceToTextAvailable.
 */
export function messageMenuSections(message, ctx = {}) {
  const now = ctx.now ?? Date.now()
  const system = isSystemMessage(message)
  const isText = message.type === E.text
  const hasText = isText && String(message.text ?? '').trim() !== ''
  const wallet = walletOf(message)
  const card = cardOf(message)
  const primary = []
  if (hasText) primary.push({ id: 'copy', label: '复制', icon: 'copy' })
  if (!system && message.messageID && isSent(message) && !isTip(message) && !isVoteMessage(message))
    primary.push({ id: 'forward', label: '转发', icon: 'forward' })
  if (!system && !wallet && !NO_REPLY_CARDS.has(card?.kind)) primary.push({ id: 'reply', label: '引用', icon: 'reply' })
  if (isSent(message) && FAVORITE_TYPES.has(message.type)) primary.push({ id: 'favorite', label: '收藏', icon: 'star' })
  if (message.stickerAssetId && isSent(message)) primary.push({ id: 'addEmoji', label: '添加表情', icon: 'smile-plus' })

  const secondary = []
  if (ctx.translationAvailable && hasText) secondary.push({ id: 'translate', label: '翻译', icon: 'languages' })
  if (ctx.voiceToTextAvailable && message.type === E.sound && message.messageID) secondary.push({ id: 'voiceToText', label: '转文字', icon: 'file-text' })

  const danger = []
  if (message.isSelf && isFailed(message)) danger.push({ id: 'retry', label: '重试', icon: 'rotate-ccw' })
  const sender = message.from
  const member = ctx.memberStates?.[sender]
  if (ctx.isGroupAdmin && message.kind === 'group' && !message.isSelf && !system && sender && !isManagerRole(member?.role)) {
    const muted = Number(member?.muteTime) > Math.floor(now / 1000)
    danger.push(muted ? { id: 'unmute', label: '解除禁言', icon: 'mic' } : { id: 'mute', label: '禁言', icon: 'mic-off' })
  }
  if (revokeAllowed(message, now)) danger.push({ id: 'revoke', label: '撤回', icon: 'undo-2' })
  if (message.messageID) danger.push({ id: 'delete', label: '删除', icon: 'trash-2', danger: true })

  return [
    { key: 'primary', items: primary },
    { key: 'secondary', items: secondary },
    { key: 'danger', items: danger },
  ]
    .filter((section) => section.items.length)
    .map((section) => ({ ...section, items: section.items.map((item) => ({ enabled: true, danger: false, ...item })) }))
}

// 16 + 38 per item + 13 per divider.
export function menuHeight(sections) {
  const items = sections.reduce((sum, section) => sum + section.items.length, 0)
  return 16 + 38 * items + 13 * Math.max(0, sections.length - 1)
}

// 4 pixels right of and below the pointer, kept 12 pixels inside the area.
export function menuPosition({ clientX, clientY }, height, area) {
  const left = Math.min(Math.max(clientX + MENU_OFFSET, area.left + MENU_MARGIN), area.right - MENU_MARGIN - MENU_WIDTH)
  const top = Math.min(Math.max(clientY + MENU_OFFSET, area.top + MENU_MARGIN), area.bottom - MENU_MARGIN - height)
  return { left: Math.max(area.left + MENU_MARGIN, left), top: Math.max(area.top + MENU_MARGIN, top) }
}

// "不到 1 分钟", else at most the first two non-zero parts of days, hours, minutes.

// The row's sender label: own messages the self name or "我"; c2c the title, the id or
// "对方"; groups the name card, nick, id or "群成员".
export function senderLabel(message, { selfName = '', conversationTitle = '' } = {}) {
  if (message.isSelf) return selfName || '我'
  if (message.kind === 'group') return message.nameCard || message.nick || message.from || '群成员'
  return conversationTitle || message.from || '对方'
}

export function avatarInitial(label) {
  const first = Array.from(String(label ?? '').trim())[0]
  return first ? first.toUpperCase() : '#'
}
