// The gift a buyer may send after a good review: paid through the order gift endpoint
// under the request id "order-<orderId>-<epoch ms>", kept for the order past the picker
// while an answer is unknown, so a retry of the same gift, in this picker or one opened
// again, settles the first payment instead of paying again.
import { YouthAction, youthModeGuard } from '../../session/youthMode/youthModeGuard.js'
import { currentUser } from '../../session/currentUser.js'
import { moneyMoves } from '../../session/requestIds.js'
import { openGiftPicker } from './giftDialogs.js'
import { giftRepository } from './giftRepository.js'

export const orderGiftRequestId = (orderId, now = Date.now()) => `order-${orderId}-${now}`

/**
 * Opens the gift picker for an order's provider: { orderId, receiverName }. Answers the
 * picker's answer ({ gift, result } once paid) or null.
 */
export function openOrderGiftPicker(
  { orderId, receiverName },
  { repository = giftRepository, guard = youthModeGuard, now = Date.now, picker = openGiftPicker } = {},
) {
  if (guard.blocks(YouthAction.sendGift)) return Promise.resolve(null)
  const ids = moneyMoves(`orderGift:${orderId}`, { account: currentUser.activeUserId(), makeId: () => orderGiftRequestId(orderId, now()) })
  return picker({
    receiverName: String(receiverName ?? ''),
    send: (gift, fundPassword) =>
      ids.run(String(gift.id), (requestId) => repository.sendForOrder({ orderId: String(orderId), giftId: String(gift.id), requestId, fundPassword })),
  })
}
