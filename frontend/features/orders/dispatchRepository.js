// Placing and paying a service order; the payment goes through the one service payment.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, decodeData, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { newRequestUuid } from '../../session/requestIds.js'
import { currentUser } from '../../session/currentUser.js'
import { checkedOrderId } from './serviceOrderRepository.js'
import { isOrderId, serviceOrderOf } from './serviceOrderRecord.js'
import { createServicePayment } from './servicePayment.js'

export const DispatchFallback = Object.freeze({ create: '创建订单失败', createDirect: '创建服务订单失败', pay: '支付服务订单失败' })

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
  const send = createServicePayment(api, { syncBalance, makeRequestId })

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
      return send(id, apiSubPath(ApiPath.serviceOrders, id, 'pay'), { fundPassword: String(fundPassword ?? '') }, DispatchFallback.pay)
    },
  })
}

export const dispatchRepository = createDispatchRepository(http)
