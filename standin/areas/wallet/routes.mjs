// The wallet of the caller's own account: its status and state machine (open, fund
// password, real-name verification), the consumption account's bills, recharge through a
// payment order with a payment page on loopback, the bank card, the income account with
// its withdrawals and transfers, and the rules. Transfers and withdrawals are taken once
// per caller and request id. Bodies carrying a fund password, an identity or a card
// number must come encrypted; nothing here logs a body or keeps such a value in the clear.
import { KycState, WALLET_FROZEN, WalletState, approveIdentity, fundPasswordRefusal, incomeIdentity, maskedRealName, rejectIdentity } from './service.mjs'
import { centsText, localParts, page, serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { timingSafeEqual } from 'node:crypto'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { inlineFileType } from '../files/state.mjs'
import { identityBirthDate, maskIdentity, validRealName } from './identity.mjs'
import { PAYOUT_BANKS, RECHARGE_CHANNELS, WithdrawStatus } from './state.mjs'
import { TaxMethod, withdrawFee, withdrawTax } from './tax.mjs'
import { idParams, noQuery, object, requestId } from '../../schema.mjs'

const YOUTH_WITHDRAW_REFUSAL = '青少年模式下暂不支持提现'
// Identity checks an account may ask for a day.
export const KYC_TRIES_A_DAY = 5
const KYC_TRIES_USED = '今日实名核验次数已用完，请明天再试'
const IDENTITY_TAKEN = '该身份证号已认证其他账号'
const MAX_AMOUNT_CENTS = 99_999_999_999 // 9 integer digits of yuan and 2 decimals

const nothing = { type: ['object', 'null'], additionalProperties: false }
const amount = { type: 'integer', minimum: 1, maximum: MAX_AMOUNT_CENTS }
const amountText = { type: 'string', pattern: '^[1-9][0-9]{0,10}$' }
const secret = { type: 'string', maxLength: 32 }
const ossId = { type: 'string', minLength: 1, maxLength: 32, pattern: '^[0-9]+$' }
const pageQuery = {
  pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' },
  pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' },
}
const orderParams = object({ orderNo: { type: 'string', pattern: '^R[0-9]{14,24}$' } }, ['orderNo'])

const kycBody = object(
  { realName: { type: 'string', maxLength: 64 }, idCard: { type: 'string', maxLength: 32 }, idCardFrontOss: ossId, idCardBackOss: ossId },
  ['realName', 'idCard'],
)
const logQuery = object({
  ...pageQuery,
  beginTime: { type: 'string', pattern: '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' },
  direction: { enum: ['in', 'out'] },
  category: { enum: ['recharge', 'withdraw', 'service_order', 'deposit', 'member', 'premium_id', 'gift_send', 'gift_receive'] },
})
const channelQuery = object({ platform: { const: 'pc' } }, ['platform'])
const rechargeBody = object({ amountCents: amount, payChannel: { type: 'string', maxLength: 16 }, platform: { const: 'pc' } }, [
  'amountCents',
  'payChannel',
  'platform',
])
const payoutBody = object(
  {
    channel: { const: 'bank' },
    accountNo: { type: 'string', maxLength: 32 },
    accountName: { type: 'string', maxLength: 64 },
    bankName: { type: 'string', maxLength: 64 },
    bankBranch: { type: 'string', maxLength: 100 },
    fundPassword: secret,
    isDefault: { type: 'boolean' },
  },
  ['channel', 'accountNo', 'accountName', 'bankName', 'fundPassword'],
)
const previewQuery = object({ amountCents: amountText }, ['amountCents'])
const withdrawBody = object(
  {
    amountCents: amount,
    payoutAccountId: { type: 'string', pattern: '^[0-9]{1,12}$' },
    fundPassword: secret,
    taxNoticeAccepted: { type: 'boolean' },
    requestId,
  },
  ['amountCents', 'payoutAccountId', 'fundPassword', 'requestId'],
)
const transferBody = object({ amountCents: amount, requestId, fundPassword: secret }, ['amountCents', 'requestId', 'fundPassword'])
const payPageQuery = object({ t: { type: 'string', pattern: '^[A-Za-z0-9_-]{1,64}$' } }, ['t'])
// The payment page serves recharges ("R…"), membership orders ("M…") and deposit orders ("D…").
const payPageParams = object({ orderNo: { type: 'string', pattern: '^[RMD][0-9]{14,24}$' } }, ['orderNo'])
const payActionParams = object({ orderNo: payPageParams.properties.orderNo, action: { enum: ['pay', 'close'] } }, ['orderNo', 'action'])

// Which bill types each filter category lists.
const CATEGORY_TYPES = {
  recharge: (type) => ['recharge', 'wallet_recharge', 'income_transfer_in'].includes(type),
  withdraw: (type) => ['withdraw', 'wallet_withdraw', 'wallet_withdraw_freeze', 'wallet_withdraw_refund'].includes(type),
  service_order: (type) => type.startsWith('provider_order_') || type === 'provider_dispute_refund',
  deposit: (type) => type.startsWith('provider_deposit_'),
  member: (type) => type === 'member_order',
  premium_id: (type) => type === 'premium_id_purchase',
  gift_send: (type) => type === 'gift_send',
  gift_receive: (type) => type === 'gift_receive',
}

const maskedCard = (number) => `${number.slice(0, 4)}${'*'.repeat(number.length - 8)}${number.slice(-4)}`
const sameSecret = (a, b) => a.length === b.length && timingSafeEqual(Buffer.from(a), Buffer.from(b))
const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)

export const wireLog = ({ id, changeCents, beforeCents, afterCents, bizType, bizId, remark, title, createdAt }) => ({
  id,
  changeCents,
  beforeCents,
  afterCents,
  bizType,
  bizId,
  remark,
  ...(title ? { title } : {}),
  createdAt,
})

export default async function walletRoutes(app, { state, origin }) {
  const wallet = state.wallet
  const enabled = () => state.appSettings.current.features.walletEnabled === true
  const statusOf = (account) => state.security.wallet(account)
  const usable = (account) => enabled() && statusOf(account).walletStatus === WalletState.active

  const identityOf = (account) => incomeIdentity(state, account)

  const passwordRefusal = (account, password) => fundPasswordRefusal(state, account, password)
  const unusable = (account) => {
    if (!enabled()) return '钱包功能暂未开放'
    return usable(account) ? null : '钱包未开通或暂不可用'
  }

  // The earlier answer of a request id; another body under it is refused.
  function repeated(account, kind, id, fingerprint) {
    const earlier = wallet.earlier(account, kind, id)
    if (!earlier) return null
    return earlier.fingerprint === fingerprint ? earlier.envelope : fail(409, '该请求编号已用于另一笔操作')
  }

  app.get('/app/wallet/status', route('wallet.status', { querystring: noQuery }), async (request) => {
    const { account } = request
    const balanceCents = wallet.balance(account)
    return ok({ walletEnabled: enabled(), ...statusOf(account), balance: centsText(balanceCents), balanceCents, configVersion: 1 })
  })

  app.post('/app/wallet/open', route('wallet.open', { body: nothing }), async (request) => {
    const { account } = request
    if (!enabled()) throw new Refusal(500, '钱包功能暂未开放')
    const current = statusOf(account).walletStatus
    if (current === WalletState.frozen) throw new Refusal(500, WALLET_FROZEN)
    if (current === WalletState.notOpened) state.security.changeWallet(account, { walletStatus: WalletState.pendingSetup })
    return ok({ walletStatus: statusOf(account).walletStatus }, '钱包已开通')
  })

  app.post('/app/wallet/kyc/submit', route('wallet.kycSubmit', { body: kycBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { realName, idCard, idCardFrontOss, idCardBackOss } = request.body
    if (!enabled()) throw new Refusal(500, '钱包功能暂未开放')
    const current = statusOf(account)
    if (current.walletStatus === WalletState.notOpened) throw new Refusal(500, '请先开通钱包')
    if (current.walletStatus === WalletState.frozen) throw new Refusal(500, WALLET_FROZEN)
    if (!current.fundPasswordSet) throw new Refusal(500, '请先设置资金密码')
    if (current.kycStatus === KycState.approved) throw new Refusal(500, '已完成实名认证')
    if (current.kycStatus === KycState.pending) throw new Refusal(500, '实名资料正在审核，请勿重复提交')
    if (wallet.kycTriesToday(account) >= KYC_TRIES_A_DAY) throw new Refusal(500, KYC_TRIES_USED)
    const name = realName.trim()
    if (!validRealName(name)) throw new Refusal(500, '请填写真实姓名')
    const number = idCard.trim().toUpperCase()
    const birth = identityBirthDate(number)
    if (!birth) throw new Refusal(500, '身份证号码格式不正确')
    wallet.countKycTry(account)
    const identityKey = wallet.identityDigest(number)
    if (!wallet.identityFree(account, identityKey)) throw new Refusal(500, IDENTITY_TAKEN)
    const submission = { username: account.username, realName: maskedRealName(name), idCard: maskIdentity(number), at: state.now(), identityKey }
    const refused = wallet.refusal(number)
    if (refused) {
      rejectIdentity(state, account, refused)
      wallet.addKycSubmission({ ...submission, status: 'rejected', reason: refused })
      return ok({ status: KycState.rejected, message: refused })
    }
    // Held while approved or in review, so no second account takes it meanwhile.
    if (!current.kycPhotoRequired) {
      wallet.holdIdentity(account, identityKey)
      approveIdentity(state, account, birth, name)
      wallet.addKycSubmission({ ...submission, status: 'approved', reason: '' })
      return ok({ status: KycState.approved, message: '实名认证成功' })
    }
    const pictures = [idCardFrontOss, idCardBackOss].map((id) => (id ? state.uploads.get(id) : null))
    if (pictures.some((file) => !file || file.ownerId !== account.id || !inlineFileType(file.type) || !file.type.startsWith('image/'))) {
      throw new Refusal(500, '请上传身份证正反面照片')
    }
    wallet.holdIdentity(account, identityKey)
    state.security.changeWallet(account, {
      walletStatus: WalletState.reviewing,
      kycStatus: KycState.pending,
      realName: maskedRealName(name),
      rejectReason: '',
    })
    // The operator's decision needs the birth date, never the number itself.
    wallet.addKycSubmission({ ...submission, status: 'pending', reason: '', birth, fullName: name, accountId: String(account.id) })
    return ok({ status: KycState.pending, message: '实名认证已提交' })
  })

  // ---- bills ----

  app.get('/app/wallet/balance/logs', route('wallet.balanceLogs', { querystring: logQuery }), async (request) => {
    const { beginTime, direction, category } = request.query
    const rows = wallet
      .logs(request.account)
      .filter((entry) => !beginTime || entry.createdAt >= beginTime)
      .filter((entry) => !direction || (direction === 'in' ? entry.changeCents > 0 : entry.changeCents < 0))
      .filter((entry) => !category || CATEGORY_TYPES[category](entry.bizType))
    return ok(page(rows.map(wireLog), request.query))
  })

  app.get('/app/wallet/balance/logs/:id', route('wallet.balanceLogDetail', { params: idParams, querystring: noQuery }), async (request) => {
    const entry = wallet.log(request.account, request.params.id)
    if (!entry) throw new Refusal(404, '流水不存在')
    return ok({ log: wireLog(entry), imageUrl: '', counterpart: entry.counterpart, fields: entry.fields })
  })

  // ---- recharge ----

  app.get('/app/wallet/recharge/channels', route('wallet.rechargeChannels', { querystring: channelQuery }), async () =>
    ok(RECHARGE_CHANNELS.map((channel) => ({ ...channel }))),
  )

  app.post('/app/wallet/recharge/create', route('wallet.rechargeCreate', { body: rechargeBody }), async (request) => {
    const { account } = request
    const { amountCents, payChannel } = request.body
    const refused = unusable(account)
    if (refused) throw new Refusal(500, refused)
    if (!RECHARGE_CHANNELS.some((channel) => channel.code === payChannel)) throw new Refusal(500, '不支持的支付方式')
    const rules = wallet.rules()
    if (amountCents < rules.rechargeMinCents || amountCents > rules.rechargeMaxCents) throw new Refusal(500, '充值金额超出单笔限额')
    if (wallet.rechargedToday(account) + amountCents > rules.rechargeDailyMaxCents) throw new Refusal(500, '今日充值已达上限')
    const order = wallet.addRechargeOrder(account, { channel: payChannel, amountCents, origin: origin() })
    return ok(wireOrder(order))
  })

  const wireOrder = ({ orderNo, channel, amountCents, status, qrCode, payPageUrl }) => ({ orderNo, channel, amountCents, status, qrCode, payPageUrl })

  app.get('/app/wallet/recharge/:orderNo', route('wallet.rechargeOrder', { params: orderParams, querystring: noQuery }), async (request) => {
    const order = wallet.rechargeOrder(request.params.orderNo)
    if (!order || order.owner !== String(request.account.id)) throw new Refusal(404, '充值订单不存在')
    return ok(wireOrder(order))
  })

  // The payment page the order's QR code and address lead to: a demo of the payment
  // service, on loopback. Its secret in the address stands for the payer's session.
  const pageOrder = (orderNo, token) => {
    const found = wallet.payable(orderNo, state.accounts.byKey)
    return found && sameSecret(found.order.pageToken, token) ? found : null
  }
  const payPage = (reply, order) => {
    const pending = order.status === 'pending'
    const action = (name, label) =>
      `<form method="post" action="/pay/${order.orderNo}/${name}?t=${order.pageToken}"><button type="submit">${label}</button></form>`
    reply
      .header('Content-Security-Policy', "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'")
      .header('X-Content-Type-Options', 'nosniff')
      .type('text/html; charset=utf-8')
    return `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>奎洛支付</title>
<style>body{font-family:sans-serif;max-width:360px;margin:48px auto;text-align:center}form{display:inline-block;margin:8px}button{padding:8px 24px;font-size:16px}</style></head>
<body><h1>奎洛支付（演示）</h1><p>订单号 ${escapeHtml(order.orderNo)}</p><p>应付金额 ¥${centsText(order.amountCents)}</p>
<p id="status">${escapeHtml({ pending: '等待支付', paid: '支付成功', closed: '订单已关闭' }[order.status])}</p>
${pending ? `${action('pay', '确认支付')}${action('close', '关闭订单')}` : ''}</body></html>`
  }

  app.get('/pay/:orderNo', route('wallet.payPage', { params: payPageParams, querystring: payPageQuery }, { signedIn: false }), async (request, reply) => {
    const found = pageOrder(request.params.orderNo, request.query.t)
    if (!found) return reply.code(404).send(fail(404, '订单不存在'))
    return payPage(reply, found.order)
  })

  app.post(
    '/pay/:orderNo/:action',
    route('wallet.payPageAction', { params: payActionParams, querystring: payPageQuery }, { signedIn: false }),
    async (request, reply) => {
      const found = pageOrder(request.params.orderNo, request.query.t)
      if (!found) return reply.code(404).send(fail(404, '订单不存在'))
      if (request.params.action === 'pay') found.settle()
      else found.close()
      return payPage(reply, found.order)
    },
  )

  // ---- bank card ----

  const wirePayout = (card) => (card ? [{ ...card }] : [])

  app.get('/app/wallet/payout/accounts', route('wallet.payoutAccounts', { querystring: noQuery }), async (request) =>
    ok(wirePayout(wallet.payout(request.account))),
  )
  app.get('/app/wallet/payout/banks', route('wallet.payoutBanks', { querystring: noQuery }), async () => ok([...PAYOUT_BANKS]))

  app.post('/app/wallet/payout/accounts', route('wallet.payoutBind', { body: payoutBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { accountNo, accountName, bankName, bankBranch = '', fundPassword } = request.body
    const current = statusOf(account)
    if (current.kycStatus !== KycState.approved) throw new Refusal(500, '请先完成实名认证')
    const number = accountNo.replace(/\s+/g, '')
    if (!/^\d{15,19}$/.test(number)) throw new Refusal(500, '请输入正确的银行卡号')
    if (accountName.trim() !== wallet.verifiedName(account)) throw new Refusal(500, '仅支持持卡人与实名认证姓名一致的银行卡')
    if (!bankName.trim()) throw new Refusal(500, '请选择开户银行')
    // The password last: a card the bind refuses anyway tells nothing about it.
    const refused = passwordRefusal(account, fundPassword)
    if (refused) throw new Refusal(500, refused)
    // Only the masked number is kept: the bank pays out against its own record.
    const card = wallet.setPayout(account, {
      accountNo: maskedCard(number),
      accountName: current.realName,
      bankName: bankName.trim(),
      bankBranch: bankBranch.trim(),
    })
    return ok({ ...card }, '银行卡已保存')
  })

  // ---- rules, income, withdrawals, transfers ----

  const wireRules = () => {
    const rules = wallet.rules()
    const fee = wallet.feeRule()
    return {
      withdrawMinCents: rules.withdrawMinCents,
      withdrawMaxCents: rules.withdrawMaxCents,
      withdrawDailyMaxCents: rules.withdrawDailyMaxCents,
      withdrawFeeRate: rules.withdrawFeeRate,
      withdrawMinFee: rules.withdrawMinFee,
      withdrawFeeRateBasisPoints: fee.feeRateBasisPoints,
      withdrawMinFeeCents: fee.minFeeCents,
      rechargeMinCents: rules.rechargeMinCents,
      rechargeMaxCents: rules.rechargeMaxCents,
      rechargeDailyMaxCents: rules.rechargeDailyMaxCents,
    }
  }
  app.get('/app/wallet/rules', route('wallet.rules', { querystring: noQuery }), async () => ok(wireRules()))

  app.get('/app/wallet/income/summary', route('wallet.incomeSummary', { querystring: noQuery }), async (request) => {
    const { account } = request
    const rules = wallet.rules()
    const income = wallet.income(account)
    const identity = identityOf(account)
    const noticeAccepted = wallet.taxNoticeAccepted(account) || !rules.taxNoticeText.trim()
    return ok({
      visible: identity !== '' || income.totalCents > 0,
      identity,
      totalCents: income.totalCents,
      taxableCents: income.taxableCents,
      exemptCents: income.exemptCents,
      taxEnabled: rules.taxMethod !== TaxMethod.payroll,
      taxMethod: rules.taxMethod,
      withdrawing: income.withdrawing,
      withdrawableCents: income.withdrawableCents,
      lockedCents: income.lockedCents,
      nextReleaseAt: income.nextReleaseAt === null ? null : serverTimeText(income.nextReleaseAt),
      giftHoldDays: rules.giftHoldDays,
      taxNoticeText: rules.taxNoticeText,
      taxNoticeCheckbox: rules.taxNoticeCheckbox,
      taxNoticeAccepted: noticeAccepted,
      transferNoticeText: rules.transferNoticeText,
    })
  })

  app.get('/app/wallet/income/flows', route('wallet.incomeFlows', { querystring: object(pageQuery) }), async (request) =>
    ok(page(wallet.flows(request.account).toReversed(), request.query)),
  )

  // What a withdrawal of `amountCents` costs now, or the refusal.
  function previewOf(account, amountCents) {
    const rules = wallet.rules()
    const income = wallet.income(account)
    if (amountCents > income.withdrawableCents) return { refusal: '收益账户余额不足' }
    if (amountCents < rules.withdrawMinCents || amountCents > rules.withdrawMaxCents) {
      return { refusal: `单笔 ${centsText(rules.withdrawMinCents)}–${centsText(rules.withdrawMaxCents)}，日限 ${centsText(rules.withdrawDailyMaxCents)}` }
    }
    const today = localParts(state.now())
    const appliedToday = wallet
      .withdrawals(account)
      .filter(
        (record) =>
          record.status !== WithdrawStatus.rejected &&
          record.status !== WithdrawStatus.failed &&
          record.appliedAt.startsWith(`${today.year}-${String(today.month).padStart(2, '0')}-${String(today.day).padStart(2, '0')}`),
      )
      .reduce((sum, record) => sum + record.amountCents, 0)
    if (appliedToday + amountCents > rules.withdrawDailyMaxCents) return { refusal: '今日提现已达上限' }
    const exemptCents = Math.min(income.exemptCents, amountCents)
    const taxableCents = amountCents - exemptCents
    const tax = withdrawTax({ method: rules.taxMethod, taxableCents, year: today.year, month: today.month, history: wallet.withholdings(account, today.year) })
    const feeCents = withdrawFee(amountCents, wallet.feeRule())
    const actualCents = amountCents - feeCents - tax.taxCents
    if (actualCents <= 0) return { refusal: '提现金额不足以支付手续费和个税' }
    return {
      preview: {
        amountCents,
        feeCents,
        actualCents,
        taxCents: tax.taxCents,
        taxableCents,
        exemptCents,
        taxMethod: rules.taxMethod,
        taxSnapshot: JSON.stringify(tax),
      },
      tax,
    }
  }

  const incomeRefusal = (account) => {
    if (!identityOf(account)) return fail(403, '收益账户仅限大神与订单客服使用')
    const refused = unusable(account)
    return refused ? fail(500, refused) : null
  }

  app.get('/app/wallet/withdraw/preview', route('wallet.withdrawPreview', { querystring: previewQuery }), async (request) => {
    const { account } = request
    const refused = incomeRefusal(account)
    if (refused) return refused
    const amountCents = Number(request.query.amountCents)
    if (amountCents > MAX_AMOUNT_CENTS) throw new Refusal(500, '请输入有效提现金额')
    const { refusal, preview } = previewOf(account, amountCents)
    return refusal ? fail(500, refusal) : ok(preview)
  })

  app.post('/app/wallet/withdraw/apply', route('wallet.withdrawApply', { body: withdrawBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { amountCents, payoutAccountId, fundPassword, taxNoticeAccepted, requestId: id } = request.body
    const refused = incomeRefusal(account)
    if (refused) return refused
    if (state.youth.restricted(account)) throw new Refusal(500, YOUTH_WITHDRAW_REFUSAL)
    const wrongPassword = passwordRefusal(account, fundPassword)
    if (wrongPassword) throw new Refusal(500, wrongPassword)
    const earlier = repeated(account, 'withdraw', id, JSON.stringify([amountCents, payoutAccountId]))
    if (earlier) return earlier
    const card = wallet.payout(account)
    if (!card || card.id !== payoutAccountId) throw new Refusal(500, '请先绑定银行卡，再申请提现')
    const rules = wallet.rules()
    if (rules.taxNoticeText.trim() && !wallet.taxNoticeAccepted(account)) {
      if (taxNoticeAccepted !== true) throw new Refusal(500, '请先阅读并勾选确认税费说明')
      wallet.acceptTaxNotice(account)
    }
    const { refusal, preview, tax } = previewOf(account, amountCents)
    if (refusal) throw new Refusal(500, refusal)
    const record = wallet.applyWithdrawal(account, { preview, payout: card, tax })
    const envelope = ok({ ...record }, '提现申请已提交')
    wallet.remember(account, 'withdraw', id, JSON.stringify([amountCents, payoutAccountId]), envelope)
    return envelope
  })

  app.get('/app/wallet/withdraw/page', route('wallet.withdrawPage', { querystring: object(pageQuery) }), async (request) =>
    ok(
      page(
        wallet
          .withdrawals(request.account)
          .toReversed()
          .map((record) => ({ ...record })),
        request.query,
      ),
    ),
  )

  app.post('/app/wallet/income/transfer', route('wallet.incomeTransfer', { body: transferBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { amountCents, requestId: id, fundPassword } = request.body
    const refused = incomeRefusal(account)
    if (refused) return refused
    const wrongPassword = passwordRefusal(account, fundPassword)
    if (wrongPassword) throw new Refusal(500, wrongPassword)
    const fingerprint = JSON.stringify([amountCents])
    const earlier = repeated(account, 'transfer', id, fingerprint)
    if (earlier) return earlier
    if (amountCents > wallet.income(account).totalCents) throw new Refusal(500, '收益账户余额不足')
    const entry = wallet.transfer(account, amountCents)
    const envelope = ok({ amountCents, balanceCents: entry.afterCents, balance: centsText(entry.afterCents), logId: entry.id }, '已转入消费账户')
    wallet.remember(account, 'transfer', id, fingerprint, envelope)
    return envelope
  })
}
