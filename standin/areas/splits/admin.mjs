// The split admin call, under /__admin/splits/ (loopback only): an order's plan with its
// members' user names, as the operator sees it. Its settings (`maxParts`,
// `proofTimeoutHours`) are the orders area's (/__admin/orders/settings).
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object, recordId } from '../../schema.mjs'

const idQuery = object({ orderId: recordId }, ['orderId'])

export default async function splitAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  app.get('/plan', { schema: { querystring: idQuery } }, async (request) => {
    const order = state.serviceOrders.find(request.query.orderId)
    if (!order) throw new Refusal(404, `订单不存在 ${request.query.orderId}`)
    const owner = state.serviceOrders.accountOf(order.providerId)
    const plan = owner ? state.splits.view(order, owner, 'PROVIDER') : null
    const nameOf = (key) => state.serviceOrders.accountOf(key)?.username ?? null
    return ok({
      orderId: order.id,
      status: order.status,
      version: order.version,
      providerIncomeCents: order.providerIncomeCents,
      ownerCents: order.settledCents,
      plan,
      slots: (order.split?.slots ?? []).map((slot) => ({
        slotNo: slot.slotNo,
        status: slot.status,
        percent: slot.percent,
        member: nameOf(slot.memberId),
        amountCents: slot.amountCents,
      })),
    })
  })
}
