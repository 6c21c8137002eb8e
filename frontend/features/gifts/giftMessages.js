// Chat gifts: the card the gift service returned, sent into the conversation, and the
// picker request the chat composer opens. The sender's client delivers the card as its
// own custom message; the chat service vouches for the first card of each payment, and
// the receiver's client plays rewards only from a vouched card.
import { imService } from '../../session/chat/imService.js'
import { YouthAction, youthModeGuard } from '../../session/youthMode/youthModeGuard.js'
import { openGiftPicker } from './giftDialogs.js'
import { createGiftPurchases } from './giftPurchases.js'
import { giftRepository } from './giftRepository.js'
import { forgetPendingGift, pendingGiftFor, rememberPendingGift } from './pendingGifts.js'
import { text } from '../../api/envelope.js'

// Sends a gift card ({conversationType "C2C"|"GROUP", to, data, summary}) through the chat
// client's gift send; answers the sent message's record.
export function sendGiftCard({ conversationType, to, data, summary }, chat = imService) {
  const group = conversationType === 'GROUP'
  return chat.sendGiftMessage({ conversationID: `${group ? 'GROUP' : 'C2C'}${text(to)}`, kind: group ? 'group' : 'c2c', customElemData: data, summary })
}

export { giftRequestId } from './giftPurchases.js'

// Chat gift purchases of this window, each under one request id until settled.
const chatPurchases = createGiftPurchases()

/**
 * Opens the picker for a chat: target { kind "c2c"|"group", receiverImUserId, receiverName,
 * groupId (groups) }. A gift paid but not delivered is kept for the conversation until
 * its card goes out; the picker offers it again next time.
 */
export function openChatGiftPicker(target, { repository = giftRepository, sendCard = sendGiftCard, guard = youthModeGuard, purchases = chatPurchases } = {}) {
  // The composer hides its gift button in youth mode; a picker asked for anyway stays shut.
  if (guard.blocks(YouthAction.sendGift)) return Promise.resolve(null)
  const group = target.kind === 'group'
  const conversationId = group ? `group_${text(target.groupId)}` : `c2c_${text(target.receiverImUserId)}`
  return openGiftPicker({
    receiverName: text(target.receiverName) || text(target.receiverImUserId),
    pending: pendingGiftFor(conversationId),
    send: (gift, fundPassword) =>
      purchases.pay({ giftId: gift.id, receiverImUserId: target.receiverImUserId, quantity: 1, conversationId }, (requestId) =>
        repository.send({
          giftId: gift.id,
          receiverImUserId: target.receiverImUserId,
          scene: group ? 'group' : 'c2c',
          conversationId,
          ...(group ? { groupId: target.groupId } : {}),
          requestId,
          fundPassword,
        }),
      ),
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
