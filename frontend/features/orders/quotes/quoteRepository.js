// The quote and consultation calls, the platform package templates and the quote policy.
// Quote ids come from chat cards other users write: anything but digits is refused before
// a request and ids are encoded as path segments. Paying goes through the one service payment.
import { ApiPath, apiSubPath } from '../../../api/apiPath.js'
import { ApiError, asObject, bool, decodeData, money, objects, strings, text, toApiError } from '../../../api/envelope.js'
import { http } from '../../../api/http.js'
import { formatCents } from '../../../shared/format/money.js'
import { currentUser } from '../../../session/currentUser.js'
import { newRequestUuid } from '../../../session/requestIds.js'
import { isQuoteId, orderQuoteOf, orderQuotesOf } from './quoteRecord.js'
import { createServicePayment } from '../servicePayment.js'

export const QuoteFallback = Object.freeze({
  createRequirement: '提交自定义需求失败',
  returnCs: '获取上次的客服失败',
  send: '发送订单失败',
  pay: '支付自定义订单失败',
  detail: '获取报价单失败',
  policy: '获取报价规则失败',
  mine: '获取我的报价单失败',
  issued: '获取报价单失败',
  accept: '接待咨询失败',
  awaitingAccept: '获取待接待咨询失败',
  consultWith: '获取咨询失败',
  cancel: '取消报价单失败',
  templates: '获取平台套餐失败',
})

// The staff preference of a consultation; "OTHER" may be refused with this code when only
// the previous staff member is online.
export const CsPreference = Object.freeze({ RETURN: 'RETURN', OTHER: 'OTHER' })
export const ONLY_RETURN_ONLINE = 4092

const ROOT = ApiPath.orderQuotes

export function checkedQuoteId(value, fallback) {
  if (!isQuoteId(value)) throw new ApiError(fallback)
  return String(value)
}

const quotePath = (quoteId, fallback, ...rest) => apiSubPath(ROOT, checkedQuoteId(quoteId, fallback), ...rest)
const nullableId = (value) => text(value) || null

// A package offer ({ packageTemplateId, zoneId }) or a custom one ({ title, description,
// amountCents, zoneId }); amounts travel as decimal texts of whole cents.
export function offerBody(offer = {}) {
  if (text(offer.packageTemplateId)) return { packageTemplateId: text(offer.packageTemplateId), zoneId: nullableId(offer.zoneId) }
  const cents = Number.isSafeInteger(offer.amountCents) ? offer.amountCents : 0
  return { title: text(offer.title), description: text(offer.description), amount: formatCents(cents), zoneId: nullableId(offer.zoneId) }
}

export function quotePolicyOf(data) {
  const source = asObject(data) ?? {}
  return {
    minCents: money(source.minAmount),
    maxCents: money(source.maxAmount),
    expireHours: Number(source.expireHours) > 0 ? Number(source.expireHours) : null,
  }
}

export function returnStaffOf(data) {
  const source = asObject(data)
  if (!source) return null
  return {
    nickname: text(source.nickname),
    avatar: text(source.avatar),
    available: bool(source.available),
    unavailableReason: text(source.unavailableReason),
  }
}

// Platform package templates; rows without an id are dropped.
export function packageTemplateOf(raw) {
  const source = asObject(raw) ?? {}
  return {
    id: text(source.id),
    packageName: text(source.packageName),
    description: text(source.description),
    priceCents: money(source.price) ?? 0,
    durationMinutes: Number.isFinite(Number(source.durationMinutes)) ? Number(source.durationMinutes) : 0,
    serviceSpec: text(source.serviceSpec),
    gameId: text(source.gameId),
    serviceType: text(source.serviceType).toUpperCase(),
    groupId: text(source.groupId),
    groupName: text(source.groupName),
    zoneIds: strings(source.zoneIds),
  }
}
export const packageTemplatesOf = (rows) => objects(rows, packageTemplateOf).filter((row) => row.id)

// Buyer chat id -> quote id of the consultations awaiting reception.
export const awaitingMapOf = (rows) =>
  new Map(
    objects(rows)
      .map((row) => [text(row.buyerImUserId), text(row.quoteId ?? row.id)])
      .filter(([buyer, quote]) => buyer && quote),
  )

/**
 * deps: { syncBalance, makeRequestId } (tests pass their own).
 */
export function createQuoteRepository(api, { syncBalance = currentUser.syncBalanceAfterPayment, makeRequestId = () => newRequestUuid() } = {}) {
  const send = createServicePayment(api, { syncBalance, makeRequestId })

  async function call(fallback, send, decode) {
    try {
      return decode((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const quote = (raw, fallback) => {
    const data = decodeData(raw, fallback)
    if (!asObject(data)) throw new ApiError(`${fallback}：对象格式异常`)
    return orderQuoteOf(data)
  }
  const quoteOrNone = (raw, fallback) => {
    const data = decodeData(raw, fallback)
    return asObject(data) ? orderQuoteOf(data) : null
  }
  const list = (raw, fallback) => orderQuotesOf(decodeData(raw, fallback))
  const none = (raw, fallback) => void decodeData(raw, fallback)
  const statusParams = (status) => (text(status) ? { params: { status: text(status).toUpperCase() } } : undefined)

  return Object.freeze({
    // A consultation for a game and service type; answers the consultation quote.
    createRequirement: ({ gameId, serviceType, requirement = '', requestId, csPreference = CsPreference.RETURN }) =>
      call(
        QuoteFallback.createRequirement,
        () =>
          api.post(ApiPath.orderQuoteRequirements, {
            gameId: text(gameId),
            serviceType: text(serviceType).toUpperCase(),
            requirement: text(requirement),
            requestId: text(requestId),
            csPreference: csPreference === CsPreference.OTHER ? CsPreference.OTHER : CsPreference.RETURN,
          }),
        quote,
      ),

    // The staff member who served the buyer last time, or null.
    returnCs: ({ gameId, serviceType }) =>
      call(
        QuoteFallback.returnCs,
        () => api.get(ApiPath.orderQuoteReturnCs, { params: { gameId: text(gameId), serviceType: text(serviceType).toUpperCase() } }),
        (raw, fb) => returnStaffOf(decodeData(raw, fb)),
      ),

    createByProvider: ({ buyerPublicUserId, authorizationId, requestId, offer }) =>
      call(
        QuoteFallback.send,
        () =>
          api.post(ApiPath.orderQuoteProvider, {
            buyerPublicUserId: text(buyerPublicUserId),
            authorizationId: text(authorizationId),
            requestId: text(requestId),
            ...offerBody(offer),
          }),
        quote,
      ),

    issueDirect: ({ buyerPublicUserId, gameId, serviceType, requestId, offer }) =>
      call(
        QuoteFallback.send,
        () =>
          api.post(ApiPath.orderQuoteDirect, {
            buyerPublicUserId: text(buyerPublicUserId),
            gameId: text(gameId),
            serviceType: text(serviceType).toUpperCase(),
            requestId: text(requestId),
            ...offerBody(offer),
          }),
        quote,
      ),

    issue: (quoteId, { offer, requestId }) => {
      const fb = QuoteFallback.send
      return call(fb, () => api.post(quotePath(quoteId, fb, 'issue'), { ...offerBody(offer), requestId: text(requestId) }), quote)
    },

    // Resolves to the created service order when the answer carries it, else null.
    async pay(quoteId, { fundPassword, version, buyerNote = '', scheduleText = '' } = {}) {
      const id = checkedQuoteId(quoteId, QuoteFallback.pay)
      const body = {
        fundPassword: String(fundPassword ?? ''),
        version: Number.isSafeInteger(version) ? version : 0,
        buyerNote: text(buyerNote),
        scheduleText: text(scheduleText),
      }
      return send(id, quotePath(id, QuoteFallback.pay, 'pay'), body, QuoteFallback.pay)
    },

    detail: (quoteId) => {
      const fb = QuoteFallback.detail
      return call(fb, () => api.get(quotePath(quoteId, fb)), quote)
    },

    policy: () =>
      call(
        QuoteFallback.policy,
        () => api.get(ApiPath.orderQuotePolicy),
        (raw, fb) => quotePolicyOf(decodeData(raw, fb)),
      ),

    mine: (status) => call(QuoteFallback.mine, () => api.get(ApiPath.orderQuoteMine, statusParams(status)), list),
    issued: (status) => call(QuoteFallback.issued, () => api.get(ApiPath.orderQuoteIssued, statusParams(status)), list),

    accept: (quoteId) => {
      const fb = QuoteFallback.accept
      return call(fb, () => api.post(quotePath(quoteId, fb, 'accept'), {}), quoteOrNone)
    },

    awaitingAccept: () =>
      call(
        QuoteFallback.awaitingAccept,
        () => api.get(ApiPath.orderQuoteAwaitingAccept),
        (raw, fb) => awaitingMapOf(decodeData(raw, fb)),
      ),

    // The open consultation with a chat peer, or null.
    consultWith: (peer) => call(QuoteFallback.consultWith, () => api.get(ApiPath.orderQuoteConsult, { params: { peer: text(peer) } }), quoteOrNone),

    cancel: (quote, reason = '') => cancelById(quote?.id, reason),
    cancelById,

    packageTemplates: ({ gameId, serviceType }) =>
      call(
        QuoteFallback.templates,
        () => api.get(ApiPath.serviceOrderPackageTemplates, { params: { gameId: text(gameId), serviceType: text(serviceType).toUpperCase() } }),
        (raw, fb) => packageTemplatesOf(decodeData(raw, fb)),
      ),
  })

  // `fallback`: the caller's text for a refusal that names no reason.
  function cancelById(quoteId, reason = '', fallback = QuoteFallback.cancel) {
    const fb = fallback
    return call(fb, () => api.post(quotePath(quoteId, fb, 'cancel'), { reason: text(reason) }), none)
  }
}

export const quoteRepository = createQuoteRepository(http)
