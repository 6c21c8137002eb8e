// The onboarding admin calls, under /__admin/onboarding/ (loopback only): what HR and the
// platform do to an applicant's application, contract, deposit and renewal, the
// entitlement and deposit settings, the payment service's settlement, and a read of an
// account's records for tests.
import { fail, ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const shortText = { type: 'string', maxLength: 200 }
const idText = { type: 'string', pattern: '^[0-9]{1,19}$' }
const contractNo = { type: 'string', pattern: '^[A-Za-z0-9_-]{1,40}$' }
const time = {
  type: 'string',
  pattern: '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$',
}
const cents = { type: 'integer', minimum: 0, maximum: 99_999_999_999 }

const userBody = object({ username }, ['username'])
const assignBody = object({ username, hrUsername: username }, ['username', 'hrUsername'])
const actionBody = object(
  {
    username,
    hrUsername: username,
    action: { enum: ['START_COMMUNICATION', 'REJECT'] },
    reason: shortText,
  },
  ['username', 'hrUsername', 'action'],
)
const contractBody = object(
  {
    username,
    hrUsername: username,
    startTime: time,
    endTime: time,
    attachmentOssIds: { type: 'array', maxItems: 9, items: idText },
  },
  ['username', 'hrUsername', 'startTime', 'endTime'],
)
const copiesBody = object(
  {
    contractNo,
    attachmentOssIds: {
      type: 'array',
      minItems: 1,
      maxItems: 9,
      items: idText,
    },
  },
  ['contractNo', 'attachmentOssIds'],
)
const verifyBody = object({ contractNo, approved: { type: 'boolean' }, reason: shortText }, ['contractNo', 'approved'])
const intentBody = object(
  {
    username,
    intentId: idText,
    approved: { type: 'boolean' },
    reason: shortText,
  },
  ['username', 'intentId', 'approved'],
)
const orderBody = object({ orderNo: { type: 'string', pattern: '^D[0-9]{14}$' } }, ['orderNo'])
const refundBody = object(
  {
    contractNo,
    status: { enum: ['PROCESSING', 'APPROVED', 'REJECTED', 'CANCELLED'] },
    reason: shortText,
  },
  ['contractNo', 'status'],
)
const deductBody = object(
  {
    contractNo,
    gameId: idText,
    serviceType: { enum: ['COMPANION', 'COACHING'] },
    cents: { ...cents, minimum: 1 },
    reason: shortText,
    entryType: { enum: ['PENALTY', 'ADMIN_DEDUCT'] },
  },
  ['contractNo', 'gameId', 'serviceType', 'cents'],
)
const terminateBody = object({ contractNo, reason: shortText }, ['contractNo'])
const entitlementBody = object(
  {
    username,
    vipLevel: { type: 'integer', minimum: 0, maximum: 20 },
    levelName: shortText,
    vipActive: { type: 'boolean' },
    maxGames: { type: 'integer', minimum: 1, maximum: 20 },
    maxServicesPerGame: { type: 'integer', minimum: 1, maximum: 4 },
  },
  ['username'],
)
const depositBody = object({ perDirectionCents: cents }, ['perDirectionCents'])
const eligibilityBody = object({ username, blockReason: { type: ['string', 'null'], maxLength: 200 } }, ['username', 'blockReason'])

export default async function onboardingAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  const store = state.onboarding

  const accountNamed = (name) => state.accounts.list().find((account) => account.username === name) ?? null
  // Runs `work` with the accounts named in the body; refusals of the machines become envelopes.
  const act = (work) => async (request) => {
    store.sweep()
    const { username: name, hrUsername } = request.body ?? request.query ?? {}
    const account = name ? accountNamed(name) : null
    if (name && !account) return fail(404, `账号不存在 ${name}`)
    const hr = hrUsername ? accountNamed(hrUsername) : null
    if (hrUsername && !hr) return fail(404, `账号不存在 ${hrUsername}`)
    return ok((await work(request.body ?? request.query, account, hr)) ?? null)
  }
  const applicationOf = (account) => {
    const application = store.currentApplication(account)
    if (!application)
      throw Object.assign(new Error('没有入驻申请'), {
        status: 200,
        code: 404,
      })
    return application
  }
  const contractNamed = (no) => {
    const contract = store.contractByNo(no)
    if (!contract)
      throw Object.assign(new Error(`合同不存在 ${no}`), {
        status: 200,
        code: 404,
      })
    return contract
  }

  // An account's applications, contracts and deposit orders as the machines hold them.
  app.get(
    '',
    { schema: { querystring: userBody } },
    act((query, account) => ({
      applications: store.applicationsOf(account),
      contracts: store.contractsOf(account).map((contract) => ({ ...contract, dueCents: store.dueOf(contract) })),
      orders: store.depositOrders(account).map(({ pageToken, ...order }) => order),
      entitlement: store.entitlementOf(account),
    })),
  )
  app.post(
    '/entitlement',
    { schema: { body: entitlementBody } },
    act(({ username: _, ...values }, account) => store.setEntitlement(account, values)),
  )
  app.post(
    '/deposit',
    { schema: { body: depositBody } },
    act(({ perDirectionCents }) => ({
      perDirectionCents: store.setPerDirectionCents(perDirectionCents),
    })),
  )
  app.post(
    '/eligibility',
    { schema: { body: eligibilityBody } },
    act(({ blockReason }, account) => state.setApplicationBlock(account, blockReason)),
  )
  app.post(
    '/assign',
    { schema: { body: assignBody } },
    act((body, account, hr) => store.assign(applicationOf(account), hr)),
  )
  app.post(
    '/action',
    { schema: { body: actionBody } },
    act((body, account, hr) => {
      const application = applicationOf(account)
      store.hrAction(application, hr, {
        action: body.action,
        version: application.version,
        reason: body.reason ?? '',
      })
    }),
  )
  app.post(
    '/contract',
    { schema: { body: contractBody } },
    act((body, account, hr) => ({
      contractNo: store.createContract(applicationOf(account), hr, body).contractNo,
    })),
  )
  app.post(
    '/staff-copies',
    { schema: { body: copiesBody } },
    act((body) => store.staffCopies(contractNamed(body.contractNo), body.attachmentOssIds)),
  )
  app.post(
    '/verify',
    { schema: { body: verifyBody } },
    act((body) => ({
      status: store.verify(contractNamed(body.contractNo), body).status,
    })),
  )
  app.post(
    '/intent',
    { schema: { body: intentBody } },
    act((body, account) => store.decideIntent(applicationOf(account), body.intentId, body)),
  )
  for (const [path, settle] of [
    ['/orders/settle', (order) => store.settleOrder(order)],
    ['/orders/close', (order) => store.closeOrder(order)],
  ]) {
    app.post(
      path,
      { schema: { body: orderBody } },
      act((body) => {
        const order = store.depositOrder(body.orderNo)
        if (!order)
          throw Object.assign(new Error(`支付订单不存在 ${body.orderNo}`), {
            status: 200,
            code: 404,
          })
        const { orderNo, amountCents, appliedCents, excessCents, status } = settle(order)
        return { orderNo, amountCents, appliedCents, excessCents, status }
      }),
    )
  }
  app.post(
    '/refund',
    { schema: { body: refundBody } },
    act((body) => store.decideRefund(contractNamed(body.contractNo), body)),
  )
  app.post(
    '/deduct',
    { schema: { body: deductBody } },
    act((body) =>
      store.deduct(contractNamed(body.contractNo), {
        ...body,
        reason: body.reason ?? '',
        entryType: body.entryType ?? 'PENALTY',
      }),
    ),
  )
  app.post(
    '/terminate',
    { schema: { body: terminateBody } },
    act((body) => store.terminate(contractNamed(body.contractNo), body.reason ?? '')),
  )
}
