/*
 * Forwarding messages to chosen conversations: target by target, message by message in
 * the order chosen, each shown in the target's cache at once and replaced by the sent
 * one (marked failed when it fails), with the result texts. Every send asks for read
 * receipts where the target's conversation keeps them (`asksReceipt`, injectable).
 */
import { isolatedList } from '../../../shared/format/isolate.js'
import { ELEMENT_TYPES as E } from '../../../session/chat/records/messageRecord.js'
import { asksReadReceipt } from '../../../session/readStatus.js'
import { isSent, isSystemMessage, isVoteMessage } from './messageMenu.js'

export const NOTHING_TO_FORWARD = '请先选择可转发的消息'

export function forwardable(message) {
  if (!message || isSystemMessage(message) || !message.messageID || !isSent(message)) return false
  if (message.type === E.groupTip || message.type === E.groupSystemNotice) return false
  return !isVoteMessage(message)
}

// Recent conversations of the list as targets.
export function recentTargets(conversations) {
  return (conversations ?? []).map((record) => ({
    id: record.id,
    kind: record.kind,
    title: record.title || (record.kind === 'group' ? '群聊' : '联系人'),
    avatar: record.avatar ?? '',
    subtitle: record.kind === 'group' ? '最近聊天 · 群聊' : '最近聊天 · 联系人',
    userId: record.userId ?? '',
  }))
}

/**
 * Sends each forwardable message to each target. Answers {level, text}: success
 * "已转发到 <titles>", warning when some failed, error "转发失败" when none went, info
 * when nothing could be forwarded.
 */
const receiptOf = (asksReceipt, target) => asksReceipt({ id: target.id, kind: target.kind }) === true

export async function forwardMessages({ chat, cache, messages, targets, asksReceipt = asksReadReceipt }) {
  const chosen = (messages ?? []).filter(forwardable)
  if (!chosen.length) return { level: 'info', text: NOTHING_TO_FORWARD }
  let sent = 0
  let failed = 0
  for (const target of targets) {
    for (const message of chosen) {
      let localId = ''
      try {
        const forwarded = await chat.forwardChatMessage(
          message,
          { conversationID: target.id, kind: target.kind, userID: target.userId },
          {
            needReadReceipt: receiptOf(asksReceipt, target),
            onCreated: (record) => {
              localId = record.messageID
              cache.adaptor.insertLocal(target.id, record)
            },
          },
        )
        cache.adaptor.replaceLocal(target.id, localId, forwarded)
        sent += 1
      } catch {
        if (localId) cache.adaptor.updateLocal(target.id, localId, { status: 'fail' })
        failed += 1
      }
    }
  }
  if (!failed) return { level: 'success', text: `已转发到 ${isolatedList(targets.map((target) => target.title))}` }
  if (sent) return { level: 'warning', text: `已转发 ${sent} 条，其余失败，请单独重试失败内容` }
  return { level: 'error', text: '转发失败' }
}

/**
 * Sends a provider's card (the user card with its provider summary) to each target,
 * shown in the target's cache at once like a forwarded message. Answers {level, text}.
 */
export async function shareProviderCard({ chat, cache, card, targets, asksReceipt = asksReadReceipt }) {
  let failed = 0
  for (const target of targets) {
    let localId = ''
    try {
      const sent = await chat.sendUserCardMessage({
        conversationID: target.id,
        kind: target.kind,
        userID: target.userId,
        payload: { ...card, provider: true },
        needReadReceipt: receiptOf(asksReceipt, target),
        onCreated: (record) => {
          localId = record.messageID
          cache.adaptor.insertLocal(target.id, record)
        },
      })
      cache.adaptor.replaceLocal(target.id, localId, sent)
    } catch {
      if (localId) cache.adaptor.updateLocal(target.id, localId, { status: 'fail' })
      failed += 1
    }
  }
  return failed ? { level: 'error', text: `发送失败：${failed} 个` } : { level: 'success', text: '已分享大神卡' }
}

// One send per target, shown in the target's cache at once; answers the failures' errors.
async function sendToEach(cache, targets, asksReceipt, send) {
  const failures = []
  for (const target of targets) {
    let localId = ''
    const onCreated = (record) => {
      localId = record.messageID
      cache.adaptor.insertLocal(target.id, record)
    }
    try {
      const sent = await send(
        { conversationID: target.id, kind: target.kind, userID: target.userId },
        { needReadReceipt: receiptOf(asksReceipt, target), onCreated },
      )
      cache.adaptor.replaceLocal(target.id, localId, sent)
    } catch (error) {
      if (localId) cache.adaptor.updateLocal(target.id, localId, { status: 'fail' })
      failures.push(error)
    }
  }
  return failures
}

export const NOTHING_TO_FORWARD_FAVORITE = '请先选择要转发的收藏'

/**
 * Sends each favourite (with an id) to each target, as the message its type makes.
 * Answers {level, text}: "已转发收藏", "转发失败：<n> 个", or info when none has an id.
 */
export async function forwardFavorites({ chat, cache, favorites, targets, asksReceipt = asksReadReceipt }) {
  const chosen = (favorites ?? []).filter((favorite) => favorite?.id)
  if (!chosen.length) return { level: 'info', text: NOTHING_TO_FORWARD_FAVORITE }
  let failed = 0
  for (const favorite of chosen) {
    const failures = await sendToEach(cache, targets, asksReceipt, (target, options) => chat.sendFavoriteMessage(favorite, target, options))
    failed += failures.length
  }
  return failed ? { level: 'error', text: `转发失败：${failed} 个` } : { level: 'success', text: '已转发收藏' }
}

/**
 * Sends a moment's card ({ payload, description } of the community's `momentCard`) to each
 * target as a custom message. One target: its own error text, named as a share.
 */
export async function shareMomentCard({ chat, cache, card, targets, asksReceipt = asksReadReceipt }) {
  const data = JSON.stringify(card.payload)
  const failures = await sendToEach(cache, targets, asksReceipt, (target, options) =>
    chat.sendGiftMessage({ ...target, ...options, customElemData: data, summary: card.description }),
  )
  if (!failures.length) return { level: 'success', text: '已分享动态' }
  if (targets.length === 1) return { level: 'error', text: String(failures[0]?.message || '').replace('发送礼物失败', '分享动态失败') || '分享动态失败' }
  return { level: 'error', text: `发送失败：${failures.length} 个` }
}
