// One request id per pending gift purchase (same gift, receiver, count and conversation)
// until its outcome is known. The gift service takes a request id once, so a purchase
// whose answer was lost is asked again under the same id: it is paid at most once, and
// the repeated request answers the first payment's result.
import { createRequestIdKeeper } from '../../session/requestIds.js'

// Epoch milliseconds followed by a random number below 1000.
export const giftRequestId = (now = Date.now(), random = Math.random) => `${now}${Math.floor(random() * 1000)}`

export const purchaseKey = ({ giftId, receiverImUserId, quantity = 1, conversationId }) =>
  JSON.stringify([String(giftId ?? ''), String(receiverImUserId ?? ''), quantity, String(conversationId ?? '')])

/**
 * newRequestId(): a fresh request id; retries: how often an unknown outcome is asked
 * again at once before the caller hears of it.
 */
export function createGiftPurchases({ newRequestId = () => giftRequestId(), retries = 1 } = {}) {
  const ids = createRequestIdKeeper(newRequestId)
  return Object.freeze({
    // Runs attempt(requestId) for the purchase; a known outcome ends the purchase, an
    // unknown one (error.outcomeUnknown) keeps its id for the next try until it is paid.
    pay: (purchase, attempt) => ids.run(purchaseKey(purchase), attempt, { retries }),
  })
}
