// Placing and paying a service order. The payment carries the fund password, so its body
// goes encrypted; its request id is kept per order while the outcome is unknown, so a
// retry after a lost answer confirms the first payment instead of failing or paying twice.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, decodeData, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { UNKNOWN_OUTCOME_TEXT, createRequestIdKeeper, newRequestUuid } from '../../session/requestIds.js'
import { currentUser } from '../../session/currentUser.js'
import { paymentOutcomeUnknown } from '../gifts/index.js'
import { checkedOrderId } from './serviceOrderRepository.js'
import { isOrderId, serviceOrderOf } from './serviceOrderRecord.js'

export const DispatchFallback = Object.freeze({ create: '创建订单失败', createDirect: '创建服务订单失败', pay: '支付服务订单失败' })

// A payment of unknown outcome reads as every money move's does.
export const PAYMENT_UNKNOWN_TEXT = UNKNOWN_OUTCOME_TEXT

const ENCRYPTED = { headers: { isEncrypt: 'true' } }

export function createDirectBody(input = {}) {
  return {
    authorizationId: text(input.authorizationId),
    zoneId: text(input.zoneId) || null,
    packageTemplateId: text(input.packageTemplateId),
    quantity: 1,
    buyerNote: text(input.buyerNote),
    durationText: text(input.durationText),
    scheduleText: text(input.scheduleText),
    requestId: text(input.requestId),
  }
}

// A dispatch order from a platform package template (the hall or customer service places it).
export function dispatchBody(input = {}) {
  return {
    gameId: text(input.gameId),
    serviceType: text(input.serviceType).toUpperCase(),
    zoneId: text(input.zoneId) || null,
    packageTemplateId: text(input.packageTemplateId),
    quantity: 1,
    durationText: '',
    scheduleText: text(input.scheduleText),
    buyerNote: text(input.buyerNote),
    requestId: text(input.requestId),
  }
}

/**
 * deps: { syncBalance, makeRequestId } (tests pass their own).
 */
export function createDispatchRepository(api, { syncBalance = currentUser.syncBalanceAfterPayment, makeRequestId = () => newRequestUuid() } = {}) {
  const payments = createRequestIdKeeper(makeRequestId)

  async function payOnce(orderId, fundPassword, requestId) {
    let answer
    try {
      answer = await api.post(apiSubPath(ApiPath.serviceOrders, orderId, 'pay'), { requestId, fundPassword: String(fundPassword ?? '') }, ENCRYPTED)
    } catch (error) {
      const unknown = paymentOutcomeUnknown(error)
      // It may have gone through: the balance shows what the service holds.
      if (unknown) syncBalance()
      throw Object.assign(unknown ? new ApiError(PAYMENT_UNKNOWN_TEXT) : toApiError(error, DispatchFallback.pay), { outcomeUnknown: unknown })
    }
    try {
      const data = decodeData(answer.data, DispatchFallback.pay)
      syncBalance()
      return asObject(data) && data.id !== undefined ? serviceOrderOf(data) : null
    } catch (error) {
      throw toApiError(error, DispatchFallback.pay)
    }
  }

  // Resolves to { orderId, order }: the answer is the new order or just its id.
  async function created(path, body, fallback) {
    try {
      const data = decodeData((await api.post(path, body)).data, fallback)
      const order = asObject(data) ? serviceOrderOf(data) : null
      const orderId = order ? order.id : text(data)
      if (!isOrderId(orderId)) throw new ApiError(`${fallback}：订单主键格式异常`)
      return { orderId, order }
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  return Object.freeze({
    create: (input) => created(ApiPath.serviceOrderDispatch, dispatchBody(input), DispatchFallback.create),
    createDirect: (input) => created(ApiPath.serviceOrders, createDirectBody(input), DispatchFallback.createDirect),

    // Resolves to the paid order when the answer carries it, else null.
    async pay(orderId, fundPassword) {
      const id = checkedOrderId(orderId, DispatchFallback.pay)
      return payments.run(id, (requestId) => payOnce(id, fundPassword, requestId))
    },
  })
}

export const dispatchRepository = createDispatchRepository(http)
