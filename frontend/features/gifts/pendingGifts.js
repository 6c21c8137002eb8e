// Gifts paid for but whose card did not reach the chat, kept per account and per
// conversation in the protected store, so the card can be sent again later (after a
// restart too) without paying again.
import { storage, userScopedKey } from '../../app/storage.js'

export const PENDING_GIFTS_KEY = 'gift_pending_cards'

const keyNow = () => userScopedKey(PENDING_GIFTS_KEY)

function readAll(key) {
  try {
    const parsed = JSON.parse(storage.get(key) ?? '{}')
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {}
  } catch {
    return {}
  }
}

const isEntry = (entry) => Boolean(entry?.gift?.id && entry?.gift?.name && typeof entry?.result?.customElemData === 'string' && entry.result.customElemData)

// {gift, result} of the conversation's undelivered gift, or null.
export function pendingGiftFor(conversationId) {
  const entry = readAll(keyNow())[String(conversationId)]
  return isEntry(entry) ? entry : null
}

export function rememberPendingGift(conversationId, gift, result) {
  const key = keyNow()
  const all = readAll(key)
  all[String(conversationId)] = {
    gift: { id: gift.id, name: gift.name, pngUrl: gift.pngUrl ?? '', svgaUrl: gift.svgaUrl ?? '', priceCents: gift.priceCents ?? 0 },
    result: { giftNo: result.giftNo, giftName: result.giftName, totalCents: result.totalCents, customElemData: result.customElemData },
  }
  storage.set(key, JSON.stringify(all))
}

export function forgetPendingGift(conversationId) {
  const key = keyNow()
  const all = readAll(key)
  if (!Object.hasOwn(all, String(conversationId))) return
  delete all[String(conversationId)]
  if (Object.keys(all).length === 0) storage.remove(key)
  else storage.set(key, JSON.stringify(all))
}

// A gift card message sent after all (its failed bubble retried): the conversation's
// undelivered gift with that card is settled, so the picker never offers it again.
export function forgetDeliveredGiftCard(message) {
  const group = message?.kind === 'group'
  const peer = String((group ? message?.groupID : message?.userID || message?.to) ?? '').trim()
  const data = String(message?.customData ?? '')
  if (!peer || !data) return
  const conversationId = `${group ? 'group' : 'c2c'}_${peer}`
  if (pendingGiftFor(conversationId)?.result.customElemData === data) forgetPendingGift(conversationId)
}
