// Chat gifts: the card the gift service returned, sent into the conversation, and the
// picker request the chat composer opens. The card is sent as the chat client's own
// custom message; the receiver's client plays rewards only from the copy the service
// account sends, so this message is the chat's record of the gift, not its proof.
import { imService } from '../chat/index.js'
import { YouthAction, youthModeGuard } from '../youth/index.js'
import { openGiftPicker } from './giftDialogs.js'
import { giftRepository } from './giftRepository.js'
import { forgetPendingGift, pendingGiftFor, rememberPendingGift } from './pendingGifts.js'

const text = (value) => (value == null ? '' : String(value).trim())

export const GiftMessageText = Object.freeze({
  empty: '礼物消息内容不能为空',
  unsupported: '当前IM SDK不支持发送礼物消息',
  failed: '发送礼物失败',
})

// Sends a gift card ({conversationType "C2C"|"GROUP", to, data, summary}); answers the sent message.
export async function sendGiftCard({ conversationType, to, data, summary }, chat = imService) {
  if (!text(data)) throw new Error(GiftMessageText.empty)
  const tim = chat.getTimInstance()
  if (typeof tim?.createCustomMessage !== 'function' || typeof tim?.sendMessage !== 'function') throw new Error(GiftMessageText.unsupported)
  const message = tim.createCustomMessage({ to: text(to), conversationType, payload: { data, description: text(summary) || '[礼物]', extension: '' } })
  try {
    return (await tim.sendMessage(message))?.data?.message ?? message
  } catch (error) {
    throw new Error(text(error?.message) ? `${GiftMessageText.failed}：${text(error.message)}` : GiftMessageText.failed, { cause: error })
  }
}

export const giftRequestId = (now = Date.now(), random = Math.random) => `${now}${Math.floor(random() * 1000)}`

/**
 * Opens the picker for a chat: target { kind "c2c"|"group", receiverImUserId, receiverName,
 * groupId (groups) }. A gift paid but not delivered is kept for the conversation until
 * its card goes out; the picker offers it again next time.
 */
export function openChatGiftPicker(target, { repository = giftRepository, sendCard = sendGiftCard, guard = youthModeGuard } = {}) {
  // The composer hides its gift button in youth mode; a picker asked for anyway stays shut.
  if (guard.blocks(YouthAction.sendGift)) return Promise.resolve(null)
  const group = target.kind === 'group'
  const conversationId = group ? `group_${text(target.groupId)}` : `c2c_${text(target.receiverImUserId)}`
  return openGiftPicker({
    receiverName: text(target.receiverName) || text(target.receiverImUserId),
    pending: pendingGiftFor(conversationId),
    send: (gift, fundPassword) =>
      repository.send({
        giftId: gift.id,
        receiverImUserId: target.receiverImUserId,
        scene: group ? 'group' : 'c2c',
        conversationId,
        ...(group ? { groupId: target.groupId } : {}),
        requestId: giftRequestId(),
        fundPassword,
      }),
    async deliver(gift, result) {
      try {
        await sendCard({
          conversationType: group ? 'GROUP' : 'C2C',
          to: group ? target.groupId : target.receiverImUserId,
          data: result.customElemData,
          summary: `[礼物] ${result.giftName || gift.name}`,
        })
      } catch (error) {
        rememberPendingGift(conversationId, gift, result)
        throw error
      }
      forgetPendingGift(conversationId)
    },
  })
}
