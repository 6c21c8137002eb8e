// The gift calls: the gift list (kept six hours), paying for a gift in a chat or after an
// order review, and the order gift effects a provider has not seen yet. A payment
// refreshes the wallet balance; failures carry the server's message or the operation's
// fixed text, and a payment whose outcome is unknown says so (`outcomeUnknown`).
import { ApiPath } from '../../api/apiPath.js'
import { decodeData, decodeObject, int, objects, text, toApiError, ApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { currentUser } from '../../session/currentUser.js'

export const LIST_TTL_MS = 360 * 60 * 1000
// Payments carry the fund password: their bodies go encrypted.
const ENCRYPTED = { headers: { isEncrypt: 'true' } }

export const GiftFallback = Object.freeze({
  list: '获取礼物列表失败',
  send: '送出礼物失败',
  pendingEffects: '获取礼物动效失败',
  markShown: '标记礼物动效失败',
})

export const EMPTY_PAYLOAD_MESSAGE = '送出礼物失败：服务端未返回消息载荷'

// The service takes a payment once per request id, so the same id sent again settles it.
export const UNKNOWN_OUTCOME_MESSAGE = '网络异常，礼物是否送出待确认。再送一次同一份礼物只会确认结果，不会重复扣款'

// Whether a failed payment request may still have been taken: no answer came (time-out,
// lost connection) or the server failed at the HTTP level. The service answers its own
// refusals as envelopes, which decide that nothing was paid.
export function paymentOutcomeUnknown(error) {
  if (error instanceof ApiError) return false
  const status = error?.response?.status
  return !Number.isInteger(status) || status >= 500
}

const unknownOutcome = () => Object.assign(new ApiError(UNKNOWN_OUTCOME_MESSAGE), { outcomeUnknown: true })

export const mapGiftItem = (row) => ({
  id: text(row.id),
  giftCode: text(row.giftCode),
  name: text(row.name),
  pngUrl: text(row.pngOssId) || text(row.pngUrl),
  svgaUrl: text(row.svgaOssId) || text(row.svgaUrl),
  assetKind: text(row.assetKind).toUpperCase() || 'PNG',
  priceCents: int(row.priceCents),
})

export const mapSendResult = (row) => ({
  giftNo: text(row.giftNo),
  giftName: text(row.giftName),
  totalCents: int(row.totalCents),
  customElemData: typeof row.customElemData === 'string' ? row.customElemData : '',
})

export const mapOrderEffect = (row) => ({
  giftNo: text(row.giftNo),
  senderName: text(row.senderName),
  rating: int(row.rating),
  customElemData: typeof row.customElemData === 'string' ? row.customElemData : '',
})

// The body of a chat gift: quantity 1 when absent; the conversation and group only when given.
export function giftSendBody(input) {
  const body = {
    giftId: text(input?.giftId),
    receiverImUserId: text(input?.receiverImUserId),
    scene: text(input?.scene),
    quantity: Number.isInteger(input?.quantity) && input.quantity > 0 ? input.quantity : 1,
    fundPassword: String(input?.fundPassword ?? ''),
    requestId: text(input?.requestId),
  }
  if (text(input?.conversationId)) body.conversationId = text(input.conversationId)
  if (text(input?.groupId)) body.groupId = text(input.groupId)
  return body
}

/**
 * api: the request layer (get, post); deps: { now, syncBalance } (tests pass their own).
 */
export function createGiftRepository(api, { now = () => Date.now(), syncBalance = currentUser.syncBalanceAfterPayment } = {}) {
  let cache = null // { list, fetchedAt }

  async function call(fallback, send, decode) {
    try {
      return decode((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  const decodeResult = (raw, fallback) => decodeObject(raw, mapSendResult, fallback)

  async function paid(send) {
    let answer
    try {
      answer = await send()
    } catch (error) {
      if (!paymentOutcomeUnknown(error)) throw toApiError(error, GiftFallback.send)
      // It may have been paid: the balance shows what the service holds.
      syncBalance()
      throw unknownOutcome()
    }
    const result = decodeResult(answer.data, GiftFallback.send)
    syncBalance()
    return result
  }

  return Object.freeze({
    get cached() {
      return cache ? cache.list : null
    },

    async list(force = false) {
      if (!force && cache && cache.list.length > 0 && now() - cache.fetchedAt < LIST_TTL_MS) return cache.list
      const list = await call(
        GiftFallback.list,
        () => api.get(ApiPath.giftList),
        (raw, fb) => objects(decodeData(raw, fb), mapGiftItem).filter((gift) => gift.id && gift.name),
      )
      cache = { list, fetchedAt: now() }
      return list
    },

    invalidate() {
      cache = null
    },

    async send(input) {
      const result = await paid(() => api.post(ApiPath.giftSend, giftSendBody(input), ENCRYPTED))
      if (!result.customElemData.trim()) throw new ApiError(EMPTY_PAYLOAD_MESSAGE)
      return result
    },

    sendForOrder: (body) => paid(() => api.post(ApiPath.giftOrderSend, body, ENCRYPTED)),

    pendingOrderEffects: () =>
      call(
        GiftFallback.pendingEffects,
        () => api.get(ApiPath.giftOrderEffectsPending),
        (raw, fb) => objects(decodeData(raw, fb), mapOrderEffect).filter((effect) => effect.giftNo),
      ),

    async markOrderEffectsShown(giftNos) {
      const list = (giftNos ?? []).map(text).filter(Boolean)
      if (list.length === 0) return
      await call(
        GiftFallback.markShown,
        () => api.post(ApiPath.giftOrderEffectsShown, { giftNos: list }),
        (raw, fb) => void decodeData(raw, fb),
      )
    },
  })
}

export const giftRepository = createGiftRepository(http)
