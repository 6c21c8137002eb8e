// The wallet admin calls, under /__admin/wallet/ (loopback only): what the operator, the
// payment service and the real-name service do. Balances and income are set, recharge
// orders settled or closed, withdrawals decided (a rejected or failed one gives principal
// and tax back), submissions under photo review decided, identity numbers refused, the
// rules changed. Nothing here answers an identity or card number in the clear.
import { KycState, approveIdentity, rejectIdentity } from './service.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { identityBirthDate } from './identity.mjs'
import { wireLog } from './routes.mjs'
import { WithdrawStatus } from './state.mjs'
import { TaxMethod, percentTextBasisPoints } from './tax.mjs'
import { object } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const cents = { type: 'integer', minimum: 0, maximum: 99_999_999_999 }
const orderNo = { type: 'string', pattern: '^R[0-9]{14,24}$' }

const accountQuery = object({ username }, ['username'])
const balanceBody = object({ username, balanceCents: cents }, ['username', 'balanceCents'])
const incomeBody = object(
  {
    username,
    changeCents: { type: 'integer', minimum: 1, maximum: 99_999_999_999 },
    bizType: { type: 'string', pattern: '^[a-z_]{1,48}$' },
    title: { type: 'string', maxLength: 40 },
    exempt: { type: 'boolean' },
    lockDays: { type: 'integer', minimum: 1, maximum: 365 },
  },
  ['username', 'changeCents'],
)
const logsBody = object(
  {
    username,
    entries: {
      type: 'array',
      minItems: 1,
      maxItems: 10_000,
      items: object(
        {
          changeCents: { type: 'integer', minimum: -99_999_999_999, maximum: 99_999_999_999, not: { const: 0 } },
          bizType: { type: 'string', pattern: '^[a-z_]{1,48}$' },
          bizId: { type: 'string', maxLength: 64 },
          remark: { type: 'string', maxLength: 100 },
          createdAt: { type: 'string', pattern: '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' },
        },
        ['changeCents', 'bizType'],
      ),
    },
  },
  ['username', 'entries'],
)
const orderBody = object({ orderNo }, ['orderNo'])
const withdrawDecision = object(
  {
    withdrawNo: { type: 'string', pattern: '^W[0-9]{14,24}$' },
    status: { enum: ['processing', 'paid', 'rejected', 'failed'] },
    reason: { type: 'string', maxLength: 200 },
  },
  ['withdrawNo', 'status'],
)
const kycDecision = object({ username, status: { enum: ['approved', 'rejected'] }, reason: { type: 'string', maxLength: 200 } }, ['username', 'status'])
const refusalBody = object({ idCard: { type: 'string', maxLength: 32 }, reason: { type: 'string', minLength: 1, maxLength: 200 } }, ['idCard', 'reason'])
const rulesBody = {
  ...object({
    withdrawMinCents: cents,
    withdrawMaxCents: cents,
    withdrawDailyMaxCents: cents,
    withdrawFeeRate: { type: 'string', pattern: '^[0-9]{1,3}(\\.[0-9]{1,2})?$' },
    withdrawMinFee: { type: 'string', pattern: '^[0-9]{1,9}(\\.[0-9]{1,2})?$' },
    rechargeMinCents: cents,
    rechargeMaxCents: cents,
    rechargeDailyMaxCents: cents,
    taxMethod: { enum: Object.values(TaxMethod) },
    taxNoticeText: { type: 'string', maxLength: 2000 },
    taxNoticeCheckbox: { type: 'string', maxLength: 200 },
    transferNoticeText: { type: 'string', maxLength: 2000 },
    giftHoldDays: { type: 'integer', minimum: 0, maximum: 365 },
  }),
  minProperties: 1,
}

const DECISION_STATUS = { processing: WithdrawStatus.processing, paid: WithdrawStatus.paid, rejected: WithdrawStatus.rejected, failed: WithdrawStatus.failed }
const DAY_MS = 24 * 3600 * 1000

export default async function walletAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  const wallet = state.wallet

  // An account's whole wallet as the operator sees it.
  const overview = (account) => ({
    username: account.username,
    status: state.security.wallet(account),
    balanceCents: wallet.balance(account),
    income: wallet.income(account),
    payout: wallet.payout(account),
    withdrawals: wallet.withdrawals(account).map((record) => ({ ...record })),
    logs: wallet.logs(account).map(wireLog),
    flows: wallet.flows(account).map((flow) => ({ ...flow })),
  })

  app.get('', { schema: { querystring: accountQuery } }, async (request) => {
    return ok(overview(state.accounts.named(request.query.username)))
  })

  app.put('/balance', { schema: { body: balanceBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    state.gifts.setBalance(account, request.body.balanceCents)
    return ok(overview(account))
  })

  // Bills as the business behind them would post them (a long history for a demo or a
  // benchmark); refused whole when any would take the balance below zero.
  app.post('/logs', { schema: { body: logsBody } }, async (request) => {
    const { username: name, entries } = request.body
    const account = state.accounts.named(name)
    let running = wallet.balance(account)
    const overdrawn = entries.findIndex((entry) => (running += entry.changeCents) < 0)
    if (overdrawn >= 0) throw new Refusal(400, `第 ${overdrawn + 1} 条流水会使余额为负`)
    for (const entry of entries) wallet.post(account, entry)
    return ok({ count: entries.length, balanceCents: wallet.balance(account) })
  })

  // Income as the platform pays it (an order's settlement by default), taxable unless
  // exempt, locked for `lockDays` when given.
  app.post('/income', { schema: { body: incomeBody } }, async (request) => {
    const { username: name, changeCents, bizType = 'provider_order_settlement', title = '服务订单收入', exempt = false, lockDays } = request.body
    const account = state.accounts.named(name)
    const releaseAt = lockDays ? state.now() + lockDays * DAY_MS : null
    wallet.creditIncome(account, { changeCents, bizType, title, exempt, releaseAt })
    return ok(overview(account))
  })

  app.get('/recharges', { schema: { querystring: accountQuery } }, async (request) => {
    const account = state.accounts.named(request.query.username)
    return ok(wallet.rechargeOrders(account).map(({ orderNo, channel, amountCents, status }) => ({ orderNo, channel, amountCents, status })))
  })

  // The payment service reports the order paid, or closes it.
  for (const [path, act] of [
    ['/recharges/settle', (order) => wallet.settleRecharge(order, state.accounts.byKey)],
    ['/recharges/close', (order) => wallet.closeRecharge(order)],
  ]) {
    app.post(path, { schema: { body: orderBody } }, async (request) => {
      const order = wallet.rechargeOrder(request.body.orderNo)
      if (!order) throw new Refusal(404, `充值订单不存在 ${request.body.orderNo}`)
      if (order.status !== 'pending') throw new Refusal(409, `充值订单已是 ${order.status}`)
      const { orderNo: number, amountCents, status } = act(order)
      return ok({ orderNo: number, amountCents, status })
    })
  }

  app.post('/withdrawals/decide', { schema: { body: withdrawDecision } }, async (request) => {
    const { withdrawNo, status, reason } = request.body
    const found = wallet.withdrawalByNo(withdrawNo)
    if (!found) throw new Refusal(404, `提现单不存在 ${withdrawNo}`)
    const settled = [WithdrawStatus.paid, WithdrawStatus.rejected, WithdrawStatus.failed]
    if (settled.includes(found.record.status)) throw new Refusal(409, '该提现单已处理')
    if (status === 'failed' && found.record.status !== WithdrawStatus.processing) throw new Refusal(409, '只有处理中的提现可以打款失败')
    return ok({ ...wallet.decideWithdrawal(found.owner, found.record, { status: DECISION_STATUS[status], reason: reason ?? '' }) })
  })

  app.get('/kyc', async () =>
    ok(wallet.kycSubmissions().map(({ username: name, realName, idCard, status, reason, at }) => ({ username: name, realName, idCard, status, reason, at }))),
  )

  // The operator's decision on a submission under photo review.
  app.post('/kyc/decide', { schema: { body: kycDecision } }, async (request) => {
    const { username: name, status, reason } = request.body
    const account = state.accounts.named(name)
    const submission = wallet.kycSubmissions().find((entry) => entry.accountId === String(account.id) && entry.status === 'pending')
    if (!submission || state.security.wallet(account).kycStatus !== KycState.pending) throw new Refusal(409, '该账号没有审核中的实名资料')
    submission.status = status
    submission.reason = reason ?? ''
    if (status === 'approved') approveIdentity(state, account, submission.birth, submission.fullName)
    else {
      wallet.releaseIdentity(account, submission.identityKey)
      rejectIdentity(state, account, submission.reason || '资料未通过审核')
    }
    return ok(state.security.wallet(account))
  })

  // The real-name service will refuse this number with the reason.
  app.post('/kyc/refusals', { schema: { body: refusalBody } }, async (request) => {
    const number = request.body.idCard.trim().toUpperCase()
    if (!identityBirthDate(number)) throw new Refusal(400, '身份证号码格式不正确')
    wallet.refuseIdentity(number, request.body.reason)
    return ok({ refusals: wallet.identityRefusals() })
  })

  app.post('/rules', { schema: { body: rulesBody } }, async (request) => {
    if (request.body.withdrawFeeRate !== undefined && percentTextBasisPoints(request.body.withdrawFeeRate) > 10000)
      throw new Refusal(400, '手续费率不能超过 100%')
    return ok(wallet.setRules(request.body))
  })
}
