// Provider membership's server calls: the configuration, status, payment channels and the
// provider entitlement; creating a payment order and paying it from the balance (both
// encrypted: the second carries the fund password); an order and the wait for its payment.
// Every failure becomes a ApiError with the server's message or the fixed text.
import { ApiError, asObject, decodeData, field, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { isPlainObject } from '../../api/payload.js'
import { currentUser } from '../../session/currentUser.js'
import { UNKNOWN_OUTCOME_TEXT } from '../../session/requestIds.js'
import { paymentOutcomeUnknown } from '../gifts/index.js'
import { PAYMENT_WAIT_MS, isAbort, waitForPayment } from '../../shared/payments/paymentWait.js'
import { channelsFrom, entitlementFrom, memberStatusFrom, plansFrom, vipLevelsFrom } from './membership.js'

export const MemberPath = Object.freeze({
  config: '/app/member/config',
  me: '/app/member/me',
  channels: '/app/member/pay/channels',
  entitlement: '/app/member/provider-entitlement',
  createOrder: '/app/member/pay/order/create',
  payByBalance: '/app/member/pay/order/balance',
  order: '/app/member/pay/order',
})

export const MemberFallback = Object.freeze({
  config: '获取权益配置失败',
  me: '获取权益状态失败',
  channels: '获取权益支付方式失败',
  entitlement: '获取大神权益失败',
  createOrder: '创建权益订单失败',
  orderShape: '权益订单格式异常',
  payByBalance: '余额开通权益失败',
  order: '查询权益订单失败',
  cancelled: '已取消支付',
  timeout: '支付结果确认超时，请稍后刷新权益状态',
})

const PLATFORM = 'pc'
const ENCRYPTED = { headers: { isEncrypt: 'true' } }
const WAIT_TEXTS = Object.freeze({ timeout: MemberFallback.timeout, status: (status) => `权益订单状态异常（${status}）` })

export function memberOrderFrom(data) {
  const source = asObject(data) ?? {}
  return {
    orderNo: text(field(source, 'orderNo')),
    planId: text(field(source, 'planId')),
    payChannel: text(field(source, 'payChannel') ?? source.channel),
    amountCents: Number.isSafeInteger(source.amountCents) ? source.amountCents : 0,
    status: text(source.status).toLowerCase(),
    qrCode: text(field(source, 'qrCode')),
    payPageUrl: text(field(source, 'payPageUrl')),
  }
}

/**
 * syncBalance(): refreshes the balance the page shows (after a balance payment, also one
 * whose answer was lost).
 */
export function createMemberRepository(api, { syncBalance = () => {} } = {}) {
  async function attempt(fallback, work) {
    try {
      return await work()
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const get = (path, fallback, params) => attempt(fallback, async () => decodeData((await api.get(path, params ? { params } : undefined)).data, fallback))
  const loadOrder = (orderNo) =>
    attempt(MemberFallback.order, async () =>
      memberOrderFrom(decodeData((await api.get(`${MemberPath.order}/${encodeURIComponent(text(orderNo))}`)).data, MemberFallback.order)),
    )

  return Object.freeze({
    // { levels, plans }; plans marked first-purchase when `firstPurchaseEligible`.
    async loadConfig({ firstPurchaseEligible = false } = {}) {
      const data = asObject(await get(MemberPath.config, MemberFallback.config, { platform: PLATFORM })) ?? {}
      return { levels: vipLevelsFrom(field(data, 'vipLevels')), plans: plansFrom(data.plans, { firstPurchaseEligible }) }
    },

    loadStatus: async () => memberStatusFrom(await get(MemberPath.me, MemberFallback.me)),

    loadChannels: async () => channelsFrom(await get(MemberPath.channels, MemberFallback.channels, { platform: PLATFORM })),

    loadEntitlement: async () => entitlementFrom(await get(MemberPath.entitlement, MemberFallback.entitlement)),

    createOrder: ({ planId, payChannel }) =>
      attempt(MemberFallback.createOrder, async () => {
        const body = { planId: text(planId), payChannel: text(payChannel), platform: PLATFORM }
        const data = decodeData((await api.post(MemberPath.createOrder, body, ENCRYPTED)).data, MemberFallback.createOrder)
        const order = isPlainObject(data) ? memberOrderFrom(data) : null
        if (!order?.orderNo) throw new ApiError(MemberFallback.orderShape)
        return order
      }),

    // The order number makes a repeat safe: the server takes each order once. A failure
    // whose answer never came says so (`outcomeUnknown`), and the caller pays the same order again.
    async payByBalance({ orderNo, fundPassword }) {
      let answer
      try {
        answer = await api.post(MemberPath.payByBalance, { orderNo: text(orderNo), fundPassword }, ENCRYPTED)
      } catch (error) {
        syncBalance()
        if (!paymentOutcomeUnknown(error)) throw toApiError(error, MemberFallback.payByBalance)
        throw Object.assign(new ApiError(UNKNOWN_OUTCOME_TEXT), { outcomeUnknown: true })
      }
      const order = await attempt(MemberFallback.payByBalance, async () => memberOrderFrom(decodeData(answer.data, MemberFallback.payByBalance)))
      syncBalance()
      return order
    },

    loadOrder,

    // Resolves to the paid order; "已取消支付" (an AbortError) on abort, code 408 after the
    // QR dialog's 300 s.
    async waitForOrder(orderNo, { signal, ...options } = {}) {
      try {
        return await waitForPayment(() => loadOrder(orderNo), { signal, timeoutMs: PAYMENT_WAIT_MS, texts: WAIT_TEXTS, ...options })
      } catch (error) {
        if (isAbort(error)) throw Object.assign(new ApiError(MemberFallback.cancelled), { name: 'AbortError' })
        throw error
      }
    },
  })
}

export const memberRepository = createMemberRepository(http, { syncBalance: () => currentUser.syncBalanceAfterPayment() })
