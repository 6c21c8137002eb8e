// The split calls of an order's owner (create, one more share, cancel, share, reclaim,
// stalled reclaim) and of invitees (accept, reject or leave), plus the split cards'
// states. Each answers the plan as the caller sees it; share adds the invitee and whether
// the chat card went out. Another user's order is "订单不存在"; a party who may not do it
// gets 403.
import { NOT_FOUND } from '../orders/rules.mjs'
import { accountOfPublicId } from '../quotes/state.mjs'
import { roleOn } from '../orders/views.mjs'
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { object, publicUserId, recordId } from '../../schema.mjs'

const nothing = { type: ['object', 'null'], additionalProperties: false }
const orderId = recordId
const slotNo = { type: 'string', pattern: '^[1-9][0-9]{0,2}$' }
const orderParams = object({ orderId }, ['orderId'])
const slotParams = object({ orderId, slotNo }, ['orderId', 'slotNo'])
const version = {
  anyOf: [
    { type: 'integer', minimum: 0 },
    { type: 'string', pattern: '^[0-9]{1,12}$' },
  ],
}
const percent = { type: 'integer', minimum: 0, maximum: 100 }
const createBody = object({ version, percents: { type: 'array', minItems: 1, maxItems: 20, items: percent } }, ['version', 'percents'])
const slotBody = object({ version, percent }, ['version', 'percent'])
const shareBody = object({ inviteePublicUserId: publicUserId }, ['inviteePublicUserId'])
const cardStatesBody = object(
  {
    cards: {
      type: 'array',
      maxItems: 50,
      items: object(
        {
          orderId,
          slotNo: { type: 'integer', minimum: 1, maximum: 999 },
          invitee: { type: 'string', maxLength: 64 },
          invitedAt: { type: ['integer', 'null'] },
        },
        ['orderId', 'slotNo'],
      ),
    },
  },
  ['cards'],
)

export default async function splitRoutes(app, { state }) {
  const orders = state.serviceOrders
  const splits = state.splits
  const visible = (request, account) => {
    const order = orders.find(request.params.orderId)
    const role = order ? roleOn(state, order, account) : null
    if (role === null) throw new Refusal(404, NOT_FOUND)
    return order
  }
  const plan = (order, account) => splits.view(order, account, roleOn(state, order, account))
  const answered = (change, msg) => async (request) => {
    const { account } = request
    const order = visible(request, account)
    change(account, order, request)
    return ok(plan(order, account), msg)
  }

  app.post('/app/order-splits/card-states', route('splits.cardStates', { body: cardStatesBody }), async (request) =>
    ok(request.body.cards.map((card) => ({ state: splits.cardState(request.account, card) }))),
  )

  app.post(
    '/app/order-splits/:orderId',
    route('splits.create', { params: orderParams, body: createBody }),
    answered((account, order, request) => splits.create(account, order, request.body), '已拆分'),
  )

  app.post(
    '/app/order-splits/:orderId/cancel',
    route('splits.cancel', { params: orderParams, body: nothing }),
    answered((account, order) => splits.cancel(account, order), '已取消拆分'),
  )

  app.post(
    '/app/order-splits/:orderId/slots',
    route('splits.addSlot', { params: orderParams, body: slotBody }),
    answered((account, order, request) => splits.addSlot(account, order, request.body), '已分出一份'),
  )

  app.post('/app/order-splits/:orderId/slots/:slotNo/share', route('splits.share', { params: slotParams, body: shareBody }), async (request) => {
    const { account } = request
    const order = visible(request, account)
    const invitee = accountOfPublicId(state, request.body.inviteePublicUserId)
    const { invitee: shown, cardSent } = splits.share(account, order, request.params.slotNo, invitee)
    return ok({ plan: plan(order, account), invitee: shown, cardSent }, '已分享')
  })

  for (const [action, change, msg] of [
    ['reclaim', splits.reclaim, '已收回'],
    ['reclaim-stalled', splits.reclaimStalled, '已收回，比例已并回你名下'],
    ['accept', splits.accept, '已接受'],
    ['reject', splits.reject, '已拒绝'],
  ]) {
    app.post(
      `/app/order-splits/:orderId/slots/:slotNo/${action}`,
      route(`splits.${action}`, { params: slotParams, body: nothing }),
      answered((account, order, request) => change(account, order, request.params.slotNo), msg),
    )
  }
}
