// An order's business notices as they arrive: a progress card the service writes into
// an order group, or a platform notice, says an order moved elsewhere (the other party,
// staff, the clock). They are raised as "zq:service-orders-changed" with `notice`, so the
// lists, the desk's counts and an open sheet of that order reload.
import { SERVICE_ORDERS_CHANGED_EVENT, raisePageEvent } from '../../app/events.js'
import { imService } from '../../session/chat/imService.js'
import { shownBusinessCard } from '../../session/chat/payloads/businessCards.js'

// The orders the received records tell of, and whether a platform notice came among them.
export function orderNoticesOf(records) {
  const orderIds = new Set()
  let platform = false
  for (const message of Array.isArray(records) ? records : []) {
    if (!message || message.isSilentDeleted || message.isTypingStatus) continue
    if (message.isPlatformNotice) platform = true
    else if (message.type === 'TIMCustomElem') {
      const card = shownBusinessCard(message.customData, message.isServiceWritten)
      if (card?.kind === 'order-progress') orderIds.add(card.orderId)
    }
  }
  return { orderIds: [...orderIds], platform }
}

// Hears the chat client; answers the unsubscribe.
export function followOrderNotices({ chat = imService, raise = raisePageEvent } = {}) {
  return chat.on('messageReceived', (records) => {
    const { orderIds, platform } = orderNoticesOf(records)
    for (const orderId of orderIds) raise(SERVICE_ORDERS_CHANGED_EVENT, { orderId, notice: true })
    if (platform && !orderIds.length) raise(SERVICE_ORDERS_CHANGED_EVENT, { notice: true })
  })
}
