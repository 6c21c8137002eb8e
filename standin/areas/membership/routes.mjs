// Provider membership of the caller's own account: the payment channels, the provider entitlement, and the payment orders, paid from the consumption
// account (fund password, encrypted, taken once per order number) or on the loopback
// payment page.
import { WalletState, fundPasswordRefusal } from '../wallet/service.mjs'
import { centsText, serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { PAY_CHANNELS } from './state.mjs'
import { noQuery, object } from '../../schema.mjs'

const platformQuery = object({ platform: { const: 'pc' } }, ['platform'])
const orderNo = { type: 'string', pattern: '^M[0-9]{14,24}$' }
const createBody = object({ planId: { type: 'string', pattern: '^[0-9]{1,12}$' }, payChannel: { type: 'string', maxLength: 16 }, platform: { const: 'pc' } }, [
  'planId',
  'payChannel',
  'platform',
])
const retainBody = object(
  {
    version: {
      anyOf: [
        { type: 'integer', minimum: 0 },
        { type: 'string', pattern: '^[0-9]{1,12}$' },
      ],
    },
    scopes: {
      type: 'array',
      maxItems: 100,
      items: object({ gameId: { type: 'string', pattern: '^[0-9]{1,19}$' }, serviceType: { enum: ['COMPANION', 'COACHING'] } }, ['gameId', 'serviceType']),
    },
  },
  ['version', 'scopes'],
)
const balanceBody = object({ orderNo, fundPassword: { type: 'string', maxLength: 32 } }, ['orderNo', 'fundPassword'])

export const wireMemberOrder = ({ orderNo: number, planId, channel, amountCents, status, qrCode, payPageUrl }) => ({
  orderNo: number,
  planId,
  payChannel: channel,
  amountCents,
  status,
  qrCode,
  payPageUrl,
})

export default async function membershipRoutes(app, { state, origin }) {
  const membership = state.membership

  app.get('/app/member/pay/channels', route('member.channels', { querystring: platformQuery }), async () => ok(PAY_CHANNELS.map((channel) => ({ ...channel }))))

  app.get('/app/member/provider-entitlement', route('member.entitlement', { querystring: noQuery }), async (request) => {
    const { account } = request
    const { grace, ...entitlement } = { ...membership.entitlement(account), ...state.onboarding.entitlementOverrides(account) }
    return ok({
      provider: state.workspace.isProvider(account),
      ...entitlement,
      levelName: entitlement.levelName || '未开通权益',
      hasGrace: grace !== null,
      ...(grace ? { graceId: grace.id, graceVersion: grace.version, graceDeadline: serverTimeText(grace.deadline) } : {}),
      grace: grace && {
        id: grace.id,
        targetMaxGames: grace.targetMaxGames,
        targetMaxServicesPerGame: grace.targetMaxServicesPerGame,
        version: grace.version,
        graceEndTime: serverTimeText(grace.deadline),
      },
    })
  })

  // The directions a provider keeps through a grace period; only the caller's own grace.
  app.put(
    '/app/member/provider-entitlement/grace/:graceId/retain',
    route('member.retain', { params: object({ graceId: { type: 'string', pattern: '^[0-9]{1,19}$' } }, ['graceId']), body: retainBody }),
    async (request) => {
      const { account } = request
      if (!state.workspace.isProvider(account)) throw new Refusal(403, '当前账号还不是大神')
      const { status, msg } = membership.retain(account, { graceId: request.params.graceId, ...request.body })
      return status === 200 ? ok(null, '已保存希望保留的服务方向') : fail(status, msg)
    },
  )

  app.post('/app/member/pay/order/create', route('member.createOrder', { body: createBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { planId, payChannel } = request.body
    if (state.youth.restricted(account)) throw new Refusal(500, '青少年模式下暂不支持开通权益')
    const plan = membership.plan(planId)
    if (!plan) throw new Refusal(500, '权益套餐不存在或已下架')
    if (!PAY_CHANNELS.some((channel) => channel.code === payChannel)) throw new Refusal(500, '不支持的支付方式')
    return ok(wireMemberOrder(membership.createOrder(account, plan, payChannel, origin())))
  })

  app.post('/app/member/pay/order/balance', route('member.payByBalance', { body: balanceBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { orderNo: number, fundPassword } = request.body
    const order = membership.order(number)
    if (!order || order.owner !== String(account.id)) throw new Refusal(404, '权益订单不存在')
    if (order.channel !== 'balance') throw new Refusal(500, '该订单不是余额支付订单')
    const wallet = state.security.wallet(account)
    if (state.appSettings.current.features.walletEnabled !== true || wallet.walletStatus !== WalletState.active)
      throw new Refusal(500, '请先开通钱包并设置资金密码')
    const wrongPassword = fundPasswordRefusal(state, account, fundPassword)
    if (wrongPassword) throw new Refusal(500, wrongPassword)
    // Once per order number: a repeat is answered as the first payment.
    if (order.balanceAnswer) return order.balanceAnswer
    if (order.status !== 'pending') throw new Refusal(500, `权益订单状态异常（${order.status}）`)
    order.amountCents = membership.priceNow(order)
    const debit = state.wallet.post(account, {
      changeCents: -order.amountCents,
      bizType: 'member_order',
      bizId: order.orderNo,
      remark: `开通权益 ${membership.plan(order.planId)?.title ?? ''}`.trim(),
    })
    if (!debit) throw new Refusal(500, '金豆余额不足，请先充值')
    membership.settle(order, () => account)
    order.balanceAnswer = ok({ ...wireMemberOrder(order), balance: centsText(debit.afterCents) }, '权益已开通')
    return order.balanceAnswer
  })

  app.get('/app/member/pay/order/:orderNo', route('member.order', { params: object({ orderNo }, ['orderNo']), querystring: noQuery }), async (request) => {
    const order = membership.order(request.params.orderNo)
    if (!order || order.owner !== String(request.account.id)) throw new Refusal(404, '权益订单不存在')
    return ok(wireMemberOrder(order))
  })
}
