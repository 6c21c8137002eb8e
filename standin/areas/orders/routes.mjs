// The service-order calls of buyers and providers: create and pay, the detail as each
// caller sees it (`viewerRole`), cursor pages and counts, actions, proofs, disputes, the
// order group, the hall and grabbing. Another user's order is "订单不存在"; the other
// side's action is 403; a stale `version` is 409. Paying carries the fund password: the
// body comes encrypted, is checked against the security store and never logged or kept;
// a payment is taken once per caller and request id.
import { ACTIONS, GRAB_LOST, NOT_FOUND, ORDER_STATUSES, PROOF_KINDS, PROOF_ROOM } from './rules.mjs'
import { isProviderAccount, money, roleOn, scopesOf, wireOrder } from './views.mjs'
import { YOUTH_ORDER_REFUSAL } from '../youth/state.mjs'
import { payRefusal } from '../wallet/service.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { fileUrl } from '../files/state.mjs'
import { SERVICE_TYPES } from '../market/state.mjs'
import { idParams, noQuery, object, recordId, requestId } from '../../schema.mjs'

const nothing = { type: ['object', 'null'], additionalProperties: false }
const disputeParams = object({ disputeId: recordId }, ['disputeId'])
const version = {
  anyOf: [
    { type: 'integer', minimum: 0 },
    { type: 'string', pattern: '^[0-9]{1,12}$' },
  ],
}
const digitsText = { type: 'string', pattern: '^[0-9]{1,32}$' }
const ossIds = (max) => ({ type: 'array', maxItems: max, items: digitsText })
const statusList = { type: 'string', maxLength: 400, pattern: '^[A-Z_]+(,[A-Z_]+)*$' }

const createBody = object(
  {
    authorizationId: { type: 'string', minLength: 1, maxLength: 64 },
    zoneId: { type: ['string', 'null'], pattern: '^[0-9]{0,19}$' },
    packageTemplateId: { type: 'string', minLength: 1, maxLength: 64 },
    quantity: { type: 'integer', minimum: 1, maximum: 99 },
    buyerNote: { type: 'string', maxLength: 200 },
    durationText: { type: 'string', maxLength: 40 },
    scheduleText: { type: 'string', maxLength: 40 },
    requestId,
  },
  ['authorizationId', 'packageTemplateId', 'requestId'],
)
const dispatchBody = object(
  {
    gameId: recordId,
    serviceType: { enum: SERVICE_TYPES },
    zoneId: { type: ['string', 'null'], pattern: '^[0-9]{0,19}$' },
    packageTemplateId: recordId,
    quantity: { type: 'integer', minimum: 1, maximum: 1 },
    durationText: { type: 'string', maxLength: 40 },
    scheduleText: { type: 'string', maxLength: 40 },
    buyerNote: { type: 'string', maxLength: 200 },
    requestId,
  },
  ['gameId', 'serviceType', 'packageTemplateId', 'requestId'],
)
const templateQuery = object({ gameId: recordId, serviceType: { enum: SERVICE_TYPES } }, ['gameId', 'serviceType'])
const payBody = object({ requestId, fundPassword: { type: 'string', maxLength: 32 } }, ['requestId', 'fundPassword'])
const actionBody = object(
  {
    action: { enum: ACTIONS },
    reason: { type: 'string', maxLength: 500 },
    version,
    rating: { type: 'integer', minimum: 1, maximum: 5 },
    reviewText: { type: 'string', maxLength: 1000 },
  },
  ['action', 'version'],
)
const proofBody = object({ proofKind: { enum: PROOF_KINDS }, ossIds: { ...ossIds(PROOF_ROOM), minItems: 1 }, version }, ['proofKind', 'ossIds', 'version'])
const disputeBody = object({ reason: { type: 'string', maxLength: 500 }, description: { type: 'string', maxLength: 2000 }, evidenceOssIds: ossIds(9) }, [
  'reason',
])
const cancelDisputeBody = object({ reason: { type: 'string', maxLength: 500 }, version }, ['version'])
const pageQuery = object(
  {
    side: { enum: ['buyer', 'provider'] },
    limit: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' },
    statuses: statusList,
    excludeStatuses: statusList,
    cursor: { type: 'string', pattern: '^[0-9]{0,19}$' },
  },
  ['side'],
)
// The outside channel's number exactly as the buyer typed it after the blanks were taken out.
const externalQuery = object({ externalOrderNo: { type: 'string', pattern: '^[A-Za-z0-9_-]{4,64}$' } }, ['externalOrderNo'])
const sideQuery = object({ side: { enum: ['buyer', 'provider'] } }, ['side'])
const grabBody = object({ version }, ['version'])

export default async function serviceOrderRoutes(app, { state, origin }) {
  const orders = state.serviceOrders
  // Refusals of the store become the envelope; the caller is known before anything is read.
  // The order behind the path with the caller's role; another user's order is not there.
  const visible = (request, account) => {
    const order = orders.find(request.params.id)
    const role = order ? roleOn(state, order, account) : null
    if (role === null) throw new Refusal(404, NOT_FOUND)
    return { order, role }
  }
  const answer = (order, account, msg) => ok(wireOrder(state, order, account, roleOn(state, order, account)), msg)
  const urlOf = (ossId, name) => fileUrl(origin(), ossId, name)

  app.post('/app/service-orders', route('serviceOrders.create', { body: createBody }), async (request) => {
    const { account } = request
    if (state.youth.restricted(account)) throw new Refusal(500, YOUTH_ORDER_REFUSAL)
    return answer(orders.createDirect(account, request.body), account, '订单已创建')
  })

  // The platform's templates of a game and service type, as dispatch orders and staff quotes use them.
  app.get('/app/service-orders/package-templates', route('serviceOrders.packageTemplates', { querystring: templateQuery }), async (request) =>
    ok(
      orders.templates(request.query.gameId, request.query.serviceType).map(({ priceCents, zoneIds, ...template }) => ({
        ...template,
        price: money(priceCents),
        zoneIds: [...zoneIds],
      })),
    ),
  )

  app.post('/app/service-orders/dispatch', route('serviceOrders.dispatch', { body: dispatchBody }), async (request) => {
    const { account } = request
    if (state.youth.restricted(account)) throw new Refusal(500, YOUTH_ORDER_REFUSAL)
    return answer(orders.createDispatch(account, request.body), account, '订单已创建')
  })

  app.post('/app/service-orders/:id/pay', route('serviceOrders.pay', { params: idParams, body: payBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { requestId: id, fundPassword } = request.body
    const { order, role } = visible(request, account)
    if (role !== 'BUYER') throw new Refusal(403, '只有下单老板可以支付')
    if (state.youth.restricted(account)) throw new Refusal(500, YOUTH_ORDER_REFUSAL)
    const refused = payRefusal(state, account, fundPassword)
    if (refused) throw new Refusal(500, refused)
    const earlier = state.wallet.earlier(account, 'serviceOrderPay', id)
    if (earlier) return earlier.fingerprint === order.id ? earlier.envelope : fail(409, '该请求编号已用于另一笔操作')
    const envelope = answer(orders.pay(account, order), account, '订单已支付')
    state.wallet.remember(account, 'serviceOrderPay', id, order.id, envelope)
    return envelope
  })

  app.get('/app/service-orders/page', route('serviceOrders.page', { querystring: pageQuery }), async (request) => {
    const { account } = request
    const { side, statuses, excludeStatuses, cursor } = request.query
    const limit = Number(request.query.limit ?? 20)
    const me = String(account.id)
    const only = statuses ? new Set(statuses.split(',')) : null
    const except = !only && excludeStatuses ? new Set(excludeStatuses.split(',')) : null
    const rows = orders
      .all()
      .filter((order) => (side === 'buyer' ? order.buyerId === me : order.providerId === me))
      .filter((order) => (only ? only.has(order.status) : !except?.has(order.status)))
      .filter((order) => !cursor || BigInt(order.id) < BigInt(cursor))
      .reverse()
    const pageRows = rows.slice(0, limit)
    const more = rows.length > limit
    return ok({
      rows: pageRows.map((order) => wireOrder(state, order, account, side === 'buyer' ? 'BUYER' : 'PROVIDER')),
      nextCursor: more ? pageRows.at(-1).id : null,
    })
  })

  app.get('/app/service-orders/status-counts', route('serviceOrders.statusCounts', { querystring: sideQuery }), async (request) => {
    const me = String(request.account.id)
    const counts = Object.fromEntries(ORDER_STATUSES.map((status) => [status, 0]))
    for (const order of orders.all()) {
      if ((request.query.side === 'buyer' ? order.buyerId : order.providerId) === me) counts[order.status] += 1
    }
    return ok(counts)
  })

  app.get('/app/service-orders/hall', route('serviceOrders.hall', { querystring: noQuery }), async (request) => {
    const { account } = request
    if (!isProviderAccount(state, account)) throw new Refusal(403, '仅大神可进入接单大厅')
    orders.enterHall(account)
    return ok(orders.hallOrders(scopesOf(state, account), account).map((order) => wireOrder(state, order, account, '')))
  })

  app.get('/app/service-orders/hall/channel', route('serviceOrders.hallChannel', { querystring: noQuery }), async (request) => {
    const { account } = request
    if (!isProviderAccount(state, account)) throw new Refusal(403, '仅大神可进入接单大厅')
    orders.enterHall(account)
    return ok({ groupId: orders.hallGroupId(), scopes: scopesOf(state, account) })
  })

  app.post('/app/service-orders/hall/leave', route('serviceOrders.hallLeave', { body: nothing }), async (request) => {
    orders.leaveHall(request.account)
    return ok(null)
  })

  app.post('/app/service-orders/external/bind', route('serviceOrders.bindExternal', { querystring: externalQuery, body: nothing }), async (request) =>
    answer(orders.bindExternal(request.account, request.query.externalOrderNo), request.account, '订单已绑定'),
  )

  app.get('/app/service-orders/:id', route('serviceOrders.detail', { params: idParams, querystring: noQuery }), async (request) => {
    const { account } = request
    const { order, role } = visible(request, account)
    return ok(wireOrder(state, order, account, role))
  })

  app.post('/app/service-orders/:id/actions', route('serviceOrders.action', { params: idParams, body: actionBody }), async (request) => {
    const { account } = request
    const { order, role } = visible(request, account)
    return answer(orders.act(account, order, role, request.body), account)
  })

  app.post('/app/service-orders/:id/grab', route('serviceOrders.grab', { params: idParams, body: grabBody }), async (request) => {
    const { account } = request
    if (!isProviderAccount(state, account)) throw new Refusal(403, '仅大神可以抢单')
    const order = orders.find(request.params.id)
    if (!order || roleOn(state, order, account) === null) {
      // An order taken by someone else reads as lost, not as missing.
      if (order && order.providerId !== null && order.buyerId !== String(account.id)) throw new Refusal(500, GRAB_LOST)
      throw new Refusal(404, NOT_FOUND)
    }
    return answer(orders.grab(account, order, request.body.version, scopesOf(state, account)), account, '抢单成功')
  })

  app.post('/app/service-orders/:id/proofs', route('serviceOrders.proofs', { params: idParams, body: proofBody }), async (request) => {
    const { account } = request
    const { order, role } = visible(request, account)
    return answer(orders.addProofs(account, order, role, request.body, urlOf), account)
  })

  app.post('/app/service-orders/:id/disputes', route('serviceOrders.openDispute', { params: idParams, body: disputeBody }), async (request) => {
    const { account } = request
    const { order, role } = visible(request, account)
    orders.openDispute(account, order, role, request.body, urlOf)
    return ok(null, '纠纷已提交')
  })

  app.post(
    '/app/service-orders/disputes/:disputeId/cancel',
    route('serviceOrders.cancelDispute', { params: disputeParams, body: cancelDisputeBody }),
    async (request) => {
      orders.cancelDispute(request.account, request.params.disputeId, request.body)
      return ok(null, '纠纷已撤回')
    },
  )

  app.post('/app/service-orders/:id/group/join', route('serviceOrders.joinGroup', { params: idParams, body: nothing }), async (request) => {
    const { account } = request
    const { order, role } = visible(request, account)
    return answer(orders.joinGroup(account, order, role), account)
  })
}
