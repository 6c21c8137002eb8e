// Received messages as attention: items for the tray (the system's attention, while the
// main window is not in front) or, without it, the in-app message sound; and the tray's
// side of the list's reads, unread count and reset.
import { walletText } from '../../session/chat/displayTexts.js'
import { chatAccounts } from '../../session/chat/chatAccounts.js'
import { parseBusinessNotice, readWalletPayload, shownBusinessCard } from '../../session/chat/payloads/index.js'
import { imService } from '../../session/chat/imService.js'
import { conversationListEvents } from '../../session/conversationListEvents.js'
import { openConversation } from '../../session/openConversation.js'
import { desktopMessageAttentionService } from './desktopMessageAttentionService.js'
import { messageNotificationSoundService } from './messageNotificationSoundService.js'

const GROUP_TIP_TYPES = new Set(['TIMGroupTipElem', 'TIMGroupSystemNoticeElem'])
export const PLATFORM_NOTICE_TITLE = '奎洛通知'

// Gifts and wallet cards are heard in a muted conversation too; a gift card only when its
// writer may write one (a peer's forged card stays as silent as the peer's other words).
function bypassesMute(message) {
  if (message.type !== 'TIMCustomElem') return false
  if (readWalletPayload(message.customData)) return true
  return shownBusinessCard(message.customData, message.isServiceWritten)?.kind === 'gift'
}

/**
 * One item for the newest business notice, then one per conversation (its newest message),
 * skipping own messages, group tips, muted conversations and, without the system's
 * attention, the open one. `rows`: the list's rows after the batch; `platformUnread`: the
 * business notices' unread count; `system`: the system's attention is available; `open`:
 * the conversation showing in the chats section, or ''.
 */
export function attentionItems(messages, { rows = [], platformUnread = 0, system, open = '', me = '', now = Date.now() }) {
  const items = []
  const newestNotice = messages.filter((message) => message.isPlatformNotice).at(-1)
  if (newestNotice) {
    const notice = parseBusinessNotice(newestNotice.customData || newestNotice.text) ?? { title: '', content: '', targetType: '' }
    const body = notice.title && notice.content ? `${notice.title}：${notice.content}` : notice.title || notice.content || '你收到一条平台通知'
    items.push({
      conversationId: newestNotice.conversationID,
      title: PLATFORM_NOTICE_TITLE,
      body,
      timestamp: newestNotice.timestampMs ?? now,
      unread: Math.max(1, Number(platformUnread) || 0),
      targetType: 'platform-notice',
      targetValue: notice.targetType === 'PROVIDER_ORDER_HALL' ? 'provider-hall' : 'platform',
    })
  }
  const seen = new Set()
  const byId = new Map(rows.map((record) => [record.id, record]))
  for (const message of [...messages].reverse()) {
    const id = message.conversationID
    if (seen.has(id) || message.isSelf || message.isPlatformNotice || GROUP_TIP_TYPES.has(message.type)) continue
    const record = byId.get(id)
    if (record?.muted && !bypassesMute(message)) continue
    if (!system && id === open) continue
    seen.add(id)
    const group = message.kind === 'group'
    const sender = message.nameCard || message.nick || message.from || ''
    const title = record?.title || (group ? message.groupID || '群聊消息' : sender) || '新消息'
    const preview = message.previewText || ''
    // The service's wallet lines stand alone, as the bubble reads them.
    const wallet = message.type === 'TIMCustomElem' && message.isServiceWritten === true ? walletText(message.customData, me) : null
    const body = wallet || (group && preview ? `${sender || '有人'}：${preview}` : preview || '你收到一条新消息')
    items.push({
      conversationId: id,
      title,
      body,
      unread: Math.max(1, record?.unread ?? 1),
      timestamp: message.timestampMs ?? now,
      targetType: 'conversation',
      targetValue: id,
    })
  }
  return items
}

export const UNREAD_NOTICES_BODY = '你有未读的平台通知'

/**
 * What was already unread when attention is raised (it came while the window was in
 * front, or before): one item per unread conversation and one for the unread platform
 * notices, each left out when `present` (the items raised or shown) already has it, so
 * the popup lists what the tray counts. Muted conversations and, without the system's
 * attention, the open one stay out as in attentionItems.
 */
export function unreadBacklogItems({ rows = [], platformUnread = 0, system, open = '', present = [], noticeConversationId = '', now = Date.now() }) {
  const have = new Set(present.map((item) => item.conversationId))
  const items = []
  if (platformUnread > 0 && !present.some((item) => item.targetType === 'platform-notice')) {
    const conversationId = noticeConversationId || 'platform-notice'
    items.push({
      conversationId,
      title: PLATFORM_NOTICE_TITLE,
      body: UNREAD_NOTICES_BODY,
      timestamp: now,
      unread: platformUnread,
      targetType: 'platform-notice',
      targetValue: 'platform',
    })
  }
  for (const record of rows) {
    if (!(record.unread > 0) || have.has(record.id) || record.muted || (!system && record.id === open)) continue
    items.push({
      conversationId: record.id,
      title: record.title || '新消息',
      body: record.preview || '你收到一条新消息',
      unread: record.unread,
      timestamp: record.sortTimeMs ?? 0,
      targetType: 'conversation',
      targetValue: record.id,
    })
  }
  return items
}

/**
 * The counts the attention items are reconciled with: each listed conversation's unread
 * count, and for an item of a conversation the list has not loaded yet (a brand-new one)
 * its own count, so it stays until the list knows better.
 */
export function attentionCounts(items, { rows = [], platformUnread = 0 }) {
  const listed = new Map(rows.map((record) => [record.id, Math.max(0, Number(record.unread) || 0)]))
  const conversationUnreadById = {}
  for (const [id, unread] of listed) if (unread > 0) conversationUnreadById[id] = unread
  for (const item of items ?? []) {
    if (item.targetType === 'platform-notice' || listed.has(item.conversationId)) continue
    conversationUnreadById[item.conversationId] = Math.max(1, Number(item.unread) || 0)
  }
  return { conversationUnreadById, platformNoticeUnread: Math.max(0, Number(platformUnread) || 0) }
}

/**
 * Follows the conversation list; answers the unsubscribe. The items need the rows as the
 * batch left them, so they come from the list's 'messagesApplied', never from the chat
 * client, whose listeners run in no order this could count on.
 * deps: events (the list's), open (the session's open conversation), attention
 * (desktopMessageAttentionService), sound (messageNotificationSoundService),
 * suppressTransientAttention(), now().
 */
export function followConversationList({
  events = conversationListEvents,
  open = openConversation,
  attention = desktopMessageAttentionService,
  sound = messageNotificationSoundService,
  suppressTransientAttention = () => false,
  loginUserId = () => imService.getLoginUserId?.() ?? '',
  now = () => Date.now(),
} = {}) {
  const stops = [
    events.on('messagesApplied', ({ messages, rows, platformUnread }) => {
      if (suppressTransientAttention()) return
      const system = attention.canUseSystemAttention === true
      const shown = open.chatsVisible ? open.id : ''
      const items = attentionItems(messages, { rows, platformUnread, system, open: shown, me: loginUserId(), now: now() })
      if (!items.length) return
      const present = [...(attention.messagePopupItems ?? []), ...items]
      const sender = chatAccounts().businessNoticeSender
      const backlog = unreadBacklogItems({ rows, platformUnread, system, open: shown, present, noticeConversationId: sender ? `C2C${sender}` : '', now: now() })
      if (system) attention.notify([...backlog, ...items])
      else sound.play()
    }),
    events.on('conversationRead', (id) => attention.dismissMessageAttention(id)),
    events.on('unreadChanged', (count) => attention.syncTopBarUnread(count)),
    // Read elsewhere (another device, the list's action): its popup row goes, and with
    // the last one the blinking.
    events.on('unreadCountsChanged', (counts) => {
      if (attention.messagePopupItems?.length) attention.reconcileWindowsAttention(attentionCounts(attention.messagePopupItems, counts))
    }),
    events.on('reset', () => attention.clearWindowsAttention()),
  ]
  return () => stops.splice(0).forEach((stop) => stop())
}
