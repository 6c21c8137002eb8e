// The membership admin calls, under /__admin/membership (loopback only): an account's
// membership, entitlement, grace and orders as the operator sees them; the level, activity
// and expiry as HR sets them; the payment service settling or closing an order; the plans
// and whether providers need a membership to take orders.
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { wireMemberOrder } from './routes.mjs'
import { object } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const cents = { type: 'integer', minimum: 0, maximum: 99_999_999_999 }
const accountQuery = object({ username }, ['username'])
const statusBody = object(
  {
    username,
    vipLevel: { type: 'integer', minimum: 0, maximum: 7 },
    active: { type: 'boolean' },
    // The expiry this far from the stand-in's clock.
    expireInMs: { type: 'integer', minimum: -3_650 * 86_400_000, maximum: 3_650 * 86_400_000 },
  },
  ['username'],
)
const orderBody = object({ orderNo: { type: 'string', pattern: '^M[0-9]{14,24}$' } }, ['orderNo'])
const plansBody = object(
  {
    plans: {
      type: 'array',
      maxItems: 50,
      items: object(
        {
          id: { type: 'string', pattern: '^[0-9]{1,12}$' },
          title: { type: 'string', maxLength: 40 },
          vipLevel: { type: 'integer', minimum: 1, maximum: 7 },
          duration: { type: 'integer', minimum: 1, maximum: 120 },
          durationUnit: { enum: ['day', 'month', 'year'] },
          priceCents: cents,
          originalPriceCents: cents,
          firstPriceCents: cents,
        },
        ['id', 'title', 'vipLevel', 'duration', 'durationUnit', 'priceCents', 'originalPriceCents', 'firstPriceCents'],
      ),
    },
  },
  ['plans'],
)
const settingsBody = object({ memberRequired: { type: 'boolean' } }, ['memberRequired'])

export default async function membershipAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  const membership = state.membership
  const overview = (account) => ({
    username: account.username,
    status: membership.status(account),
    entitlement: membership.entitlement(account),
    orders: membership.orders(account).map(wireMemberOrder),
  })

  app.get('', { schema: { querystring: accountQuery } }, async (request) => {
    return ok(overview(state.accounts.named(request.query.username)))
  })

  app.post('/status', { schema: { body: statusBody } }, async (request) => {
    const { username: name, vipLevel, active, expireInMs } = request.body
    const account = state.accounts.named(name)
    membership.setStatus(account, { vipLevel, active, expireAt: expireInMs === undefined ? undefined : state.now() + expireInMs })
    return ok(overview(account))
  })

  // The payment service reports the order paid, or closes it.
  for (const [path, act] of [
    ['/orders/settle', (order) => membership.settle(order, state.accounts.byKey)],
    ['/orders/close', (order) => membership.close(order)],
  ]) {
    app.post(path, { schema: { body: orderBody } }, async (request) => {
      const order = membership.order(request.body.orderNo)
      if (!order) throw new Refusal(404, `权益订单不存在 ${request.body.orderNo}`)
      if (order.status !== 'pending') throw new Refusal(409, `权益订单已是 ${order.status}`)
      return ok(wireMemberOrder(act(order)))
    })
  }

  app.post('/plans', { schema: { body: plansBody } }, async (request) => ok(membership.setPlans(request.body.plans)))

  app.post('/settings', { schema: { body: settingsBody } }, async (request) => {
    membership.setMemberRequired(request.body.memberRequired)
    return ok({ memberRequired: membership.memberRequired })
  })
}
