// The service-order admin calls, under /__admin/orders/ (loopback only): orders placed
// in any state between two accounts (a HALL_OPEN one counts as paid outside), an order as
// the operator sees it (escrow and deadline included), freezing, dispute decisions (the
// shares must add up to the order amount), a provider's entitlement and concurrency
// limit, the settlement settings and the hall. The clock is the stand-in's: /__admin/clock.
import { ORDER_STATUSES, PROOF_KINDS } from './rules.mjs'
import { wireOrder } from './views.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { SERVICE_TYPES } from '../market/state.mjs'
import { object, recordId } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const text = (max = 200) => ({ type: 'string', maxLength: max })
const cents = { type: 'integer', minimum: 0, maximum: 99_999_999_999 }

const orderEntry = object(
  {
    buyer: username,
    provider: username,
    // The order staff member a PENDING_DISPATCH order is assigned to (else the usual pick).
    staff: username,
    status: { enum: ORDER_STATUSES },
    orderSource: { type: 'string', pattern: '^[A-Z_]{1,32}$' },
    gameId: { type: 'string', pattern: '^[0-9]{1,19}$' },
    serviceType: { enum: SERVICE_TYPES },
    zoneId: { type: 'string', pattern: '^[0-9]{0,19}$' },
    orderKind: { type: 'string', pattern: '^[A-Z_]{0,32}$' },
    packageName: text(),
    serviceSpec: text(),
    minLevel: { type: 'integer', minimum: 0, maximum: 100 },
    totalCents: cents,
    providerIncomeCents: cents,
    progress: { type: 'integer', minimum: 0, maximum: 100 },
    region: text(),
    roleName: text(),
    currentRank: text(),
    targetRank: text(),
    preference: text(),
    buyerNote: text(),
    durationText: text(40),
    scheduleText: text(40),
    externalOrderNo: { type: 'string', pattern: '^[A-Za-z0-9_-]{4,64}$' },
    // A buyer without an account (an outside channel's), in place of `buyer`.
    unregisteredBuyer: object({ nickname: text(64), phone: { type: 'string', pattern: '^1[0-9]{10}$' } }, ['nickname']),
    paidOutside: { type: 'boolean' },
    rating: { type: 'integer', minimum: 1, maximum: 5 },
    reviewText: text(1000),
    // The after-sale window's end relative to now (negative: already past).
    afterSaleInMs: { type: 'integer', minimum: -3_650 * 86_400_000, maximum: 3_650 * 86_400_000 },
    ageMs: { type: 'integer', minimum: 0, maximum: 3_650 * 86_400_000 },
    frozen: { type: 'boolean' },
    frozenReason: text(),
    disputeFrom: { enum: ['ACCEPTED', 'IN_SERVICE', 'SUBMITTED'] },
    disputeReason: text(500),
    proofs: {
      type: 'array',
      maxItems: 40,
      items: object(
        { kind: { enum: PROOF_KINDS }, url: text(500), ossId: { type: 'string', pattern: '^[0-9]{0,32}$' }, uploader: { enum: ['buyer', 'provider'] } },
        ['kind'],
      ),
    },
    events: {
      type: 'array',
      maxItems: 500,
      items: object({ title: text(), description: text(), minutesAgo: { type: 'integer', minimum: 0, maximum: 5_256_000 } }, ['title']),
    },
  },
  [],
)
orderEntry.if = { not: { required: ['unregisteredBuyer'] } }
orderEntry.then = { required: ['buyer'] }
orderEntry.else = { not: { required: ['buyer'] } }
const createBody = object({ orders: { type: 'array', minItems: 1, maxItems: 5000, items: orderEntry } }, ['orders'])
const idQuery = object({ id: recordId }, ['id'])
const freezeBody = object({ id: recordId, frozen: { type: 'boolean' }, reason: text() }, ['id', 'frozen'])
const decideBody = object(
  {
    id: recordId,
    status: { enum: ['PROCESSING', 'RESOLVED', 'REJECTED'] },
    decisionReason: text(500),
    decision: text(64),
    buyerRefundCents: cents,
    providerSettlementCents: cents,
    depositPenaltyCents: cents,
  },
  ['id', 'status'],
)
const entitlementBody = object(
  {
    username,
    active: { type: 'boolean' },
    level: { type: 'integer', minimum: 0, maximum: 100 },
    maxConcurrent: { type: 'integer', minimum: 0, maximum: 1000 },
  },
  ['username'],
)
const settingsBody = {
  ...object({
    incomeRateBasisPoints: { type: 'integer', minimum: 0, maximum: 10000 },
    afterSaleDays: { type: 'integer', minimum: 0, maximum: 365 },
    proofTimeoutHours: { type: 'integer', minimum: 0, maximum: 720 },
    maxParts: { type: 'integer', minimum: 0, maximum: 10 },
    // The market's order policy switch, kept where the client reads it.
    homeSelfService: { type: 'boolean' },
  }),
  minProperties: 1,
}
const templatesBody = object(
  {
    templates: {
      type: 'array',
      maxItems: 500,
      items: object(
        {
          gameId: recordId,
          serviceType: { enum: SERVICE_TYPES },
          packageName: { type: 'string', minLength: 1, maxLength: 64 },
          description: text(300),
          priceCents: { type: 'integer', minimum: 1, maximum: 99_999_999_999 },
          durationMinutes: { type: 'integer', minimum: 1, maximum: 100_000 },
          serviceSpec: text(),
          groupId: text(32),
          groupName: text(32),
          zoneIds: { type: 'array', maxItems: 100, items: { type: 'string', pattern: '^[0-9]{1,19}$' } },
        },
        ['gameId', 'serviceType', 'packageName', 'priceCents'],
      ),
    },
  },
  ['templates'],
)

export default async function serviceOrderAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  const orders = state.serviceOrders
  const byName = (name) => state.accounts.list().find((account) => account.username === name) ?? null

  // The order as the operator sees it: the client's fields plus escrow and the deadline.
  const view = (order) => ({
    ...wireOrder(state, order, null, ''),
    totalCents: order.totalCents,
    providerIncomeCents: order.providerIncomeCents,
    escrowCents: order.escrowCents,
    refundedCents: order.refundedCents,
    settledCents: order.settledCents,
    providerId: order.providerId,
    frozen: order.frozen,
    deadline: order.deadline && !order.frozen ? { ...order.deadline } : null,
    frozenRemainingMs: order.frozenRemainingMs,
    afterSaleUsed: order.afterSaleUsed,
    disputeId: order.dispute?.id ?? null,
    unregisteredBuyer: order.unregisteredBuyer ? { ...order.unregisteredBuyer } : null,
  })
  const orderOf = (id) => {
    const order = orders.find(id)
    if (!order) throw new Refusal(404, `订单不存在 ${id}`)
    return order
  }

  // Answers the new ids in the order given.
  app.post('', { schema: { body: createBody } }, async (request) => {
    const parties = request.body.orders.map((entry) => ({
      buyer: entry.buyer ? byName(entry.buyer) : null,
      provider: entry.provider ? byName(entry.provider) : null,
      staff: entry.staff ? byName(entry.staff) : null,
    }))
    const missing = request.body.orders.find(
      (entry, i) => (entry.buyer && !parties[i].buyer) || (entry.provider && !parties[i].provider) || (entry.staff && !parties[i].staff),
    )
    if (missing) {
      const p = parties[request.body.orders.indexOf(missing)]
      const name = missing.buyer && !p.buyer ? missing.buyer : missing.provider && !p.provider ? missing.provider : missing.staff
      throw new Refusal(404, `账号不存在 ${name}`)
    }
    const ids = request.body.orders.map((entry, i) => {
      const { afterSaleInMs, staff, ...rest } = entry
      const fields = afterSaleInMs === undefined ? rest : { ...rest, afterSaleDeadline: state.now() + afterSaleInMs }
      return orders.createAny(fields, parties[i]).id
    })
    return ok({ ids })
  })

  app.get('/order', { schema: { querystring: idQuery } }, async (request) => ok(view(orderOf(request.query.id))))

  app.post('/freeze', { schema: { body: freezeBody } }, async (request) =>
    ok(view(orders.setFrozen(orderOf(request.body.id), request.body.frozen, request.body.reason ?? ''))),
  )

  app.post('/dispute/decide', { schema: { body: decideBody } }, async (request) => {
    const { id, ...decision } = request.body
    return ok(view(orders.decideDispute(orderOf(id), decision)))
  })

  app.post('/entitlement', { schema: { body: entitlementBody } }, async (request) => {
    const { username: name, ...values } = request.body
    const account = byName(name)
    if (!account) throw new Refusal(404, `账号不存在 ${name}`)
    return ok(orders.setEntitlement(account, values))
  })

  app.post('/settings', { schema: { body: settingsBody } }, async (request) => {
    const { homeSelfService, ...values } = request.body
    if (homeSelfService !== undefined) state.providers.setPolicy({ homeSelfService })
    const settings = Object.keys(values).length > 0 ? orders.setSettings(values) : orders.settings
    return ok({ ...settings, homeSelfService: state.providers.policy.homeSelfService })
  })

  // Replaces the platform's package templates; answers them with their new ids.
  app.post('/templates', { schema: { body: templatesBody } }, async (request) =>
    ok(orders.setTemplates(request.body.templates).map(({ id, packageName }) => ({ id, packageName }))),
  )

  // The hall's chat group and the accounts that have it open.
  app.get('/hall', async () => ok({ groupId: orders.hallGroupId(), present: orders.inHall() }))
}
