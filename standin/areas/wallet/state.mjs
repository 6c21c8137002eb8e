// The ledger of every account in integer cents: the consumption account in beans (each
// change a log entry with its type, the balance before and after) and the income account
// in yuan (taxable and tax-exempt parts, amounts locked until a release time, each change
// an income flow); bank cards kept masked, recharge orders, withdrawals with their tax,
// the year's withholdings, the wallet rules, and the answers of money moves by request id.
import { localParts, serverTimeText } from '../../wire.mjs'
import { createHmac, randomBytes } from 'node:crypto'
import { TaxMethod, percentTextBasisPoints } from './tax.mjs'

export const WithdrawStatus = Object.freeze({ pending: '0', processing: '1', paid: '2', rejected: '3', failed: '4' })
export const REFUNDED_WITHDRAWALS = new Set([WithdrawStatus.rejected, WithdrawStatus.failed])

export const PAYOUT_BANKS = Object.freeze(['中国工商银行', '中国建设银行', '中国农业银行', '中国银行', '招商银行', '交通银行', '中国邮政储蓄银行'])

export const RECHARGE_CHANNELS = Object.freeze([
  { code: 'wechat', name: '微信支付' },
  { code: 'alipay', name: '支付宝' },
])

const defaultRules = () => ({
  withdrawMinCents: 1_000,
  withdrawMaxCents: 5_000_000,
  withdrawDailyMaxCents: 10_000_000,
  // As the operator types it: a percent text and a yuan text.
  withdrawFeeRate: '0.29',
  withdrawMinFee: '1.00',
  rechargeMinCents: 100,
  rechargeMaxCents: 5_000_000,
  rechargeDailyMaxCents: 10_000_000,
  taxMethod: TaxMethod.cumulative,
  taxNoticeText:
    '提现收入按劳务报酬预扣个人所得税，由平台代扣代缴。\n免税收入（如保证金退还）不计税。\n税额在提交申请时锁定，提现失败或被驳回时随本金一并退回。',
  taxNoticeCheckbox: '我已阅读并理解以上税费说明',
  transferNoticeText: '转入消费账户不计个税，但转入后只能用于消费，不能再提现，也不能转回。',
  giftHoldDays: 7,
})

export const centsOfYuanText = (text) => {
  const match = /^(\d{1,9})(?:\.(\d{1,2}))?$/.exec(String(text ?? '').trim())
  return match ? Number(match[1]) * 100 + Number((match[2] ?? '').padEnd(2, '0')) : null
}

const emptyLedger = () => ({
  balanceCents: 0,
  logs: [], // oldest first
  income: { taxableCents: 0, exemptCents: 0, locks: [], flows: [] },
  taxNoticeAccepted: false,
  verifiedName: '',
  payout: null,
  withdrawals: [], // oldest first
  withholdings: [], // { withdrawalId, year, month, taxableCents, taxCents }
})

export function createWalletStore({ now }) {
  const ledgers = new Map() // account id (text) -> ledger
  const rechargeOrders = new Map() // order number -> order
  // Other businesses whose orders the payment page settles: { find(orderNo), settle(order), close(order) }.
  const payables = []
  const answers = new Map() // account id + kind + request id -> { fingerprint, envelope }
  const identityRefusals = new Map() // identity number -> reason
  const kycSubmissions = [] // newest last: what the operator reviews (number masked)
  // Identity numbers are kept only as keyed digests: digest -> the account holding it.
  const identityKeySecret = randomBytes(32)
  const identityHolders = new Map()
  const kycTries = new Map() // account id + server day -> identity checks asked for
  let rules = defaultRules()
  let sequence = 0

  const key = (account) => String(account.id)
  const ledgerOf = (account) => {
    if (!ledgers.has(key(account))) ledgers.set(key(account), emptyLedger())
    return ledgers.get(key(account))
  }
  const nextId = () => String(++sequence)
  const dayKey = () => {
    const { year, month, day } = localParts(now())
    return `${year}-${month}-${day}`
  }
  const stamp = () => serverTimeText(now())
  const isToday = (at) => {
    const [day, today] = [localParts(at), localParts(now())]
    return day.year === today.year && day.month === today.month && day.day === today.day
  }
  const active = (lock) => lock.cents > 0 && lock.releaseAt > now()
  const lockedCents = (ledger) => ledger.income.locks.filter(active).reduce((sum, lock) => sum + lock.cents, 0)

  // Takes `cents` out of the income account: locked amounts only when `includeLocked`,
  // tax-exempt income before taxable. Answers the parts taken.
  function takeIncome(ledger, cents, includeLocked) {
    let rest = cents
    if (includeLocked) {
      for (const lock of ledger.income.locks.filter(active)) {
        const part = Math.min(lock.cents, rest)
        lock.cents -= part
        rest -= part
      }
    }
    const exempt = Math.min(ledger.income.exemptCents, rest)
    const taxable = rest - exempt
    ledger.income.exemptCents -= exempt
    ledger.income.taxableCents -= cents - exempt
    return { exemptCents: exempt, taxableCents: taxable + (cents - rest) }
  }

  function addFlow(ledger, { bizType, title, changeCents, releaseAt = null }) {
    const flow = { id: nextId(), bizType, title, changeCents, createdAt: stamp(), releaseAt: releaseAt === null ? null : serverTimeText(releaseAt) }
    ledger.income.flows.push(flow)
    return flow
  }

  const store = {
    rules: () => ({ ...rules }),
    setRules(values) {
      rules = { ...rules, ...values }
      return { ...rules }
    },
    feeRule: () => ({ feeRateBasisPoints: percentTextBasisPoints(rules.withdrawFeeRate), minFeeCents: centsOfYuanText(rules.withdrawMinFee) }),

    // ---- the consumption account ----
    balance: (account) => ledgerOf(account).balanceCents,
    // One change of the balance with its log entry; null (and nothing changed) when a
    // debit would take the balance below zero.
    post(account, { changeCents, bizType, bizId = '', remark = '', title = '', counterpart = null, fields = [], createdAt = stamp() }) {
      const ledger = ledgerOf(account)
      const beforeCents = ledger.balanceCents
      const afterCents = beforeCents + changeCents
      if (afterCents < 0) return null
      ledger.balanceCents = afterCents
      const entry = { id: nextId(), changeCents, beforeCents, afterCents, bizType, bizId, remark, title, createdAt, counterpart, fields }
      ledger.logs.push(entry)
      return entry
    },
    // Newest first: by time, then by the order they were posted in.
    logs: (account) =>
      ledgerOf(account)
        .logs.toReversed()
        .sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0)),
    log: (account, id) => ledgerOf(account).logs.find((entry) => entry.id === id) ?? null,

    // ---- the income account ----
    income(account) {
      const ledger = ledgerOf(account)
      const totalCents = ledger.income.taxableCents + ledger.income.exemptCents
      const locked = lockedCents(ledger)
      const releases = ledger.income.locks.filter(active).map((lock) => lock.releaseAt)
      return {
        totalCents,
        taxableCents: ledger.income.taxableCents,
        exemptCents: ledger.income.exemptCents,
        lockedCents: locked,
        withdrawableCents: totalCents - locked,
        nextReleaseAt: releases.length ? Math.min(...releases) : null,
        withdrawing: ledger.withdrawals.some((record) => record.status === WithdrawStatus.pending || record.status === WithdrawStatus.processing),
      }
    },
    // Income as the platform pays it: taxable unless `exempt`, locked until `releaseAt`.
    creditIncome(account, { changeCents, bizType, title, exempt = false, releaseAt = null }) {
      const ledger = ledgerOf(account)
      if (exempt) ledger.income.exemptCents += changeCents
      else ledger.income.taxableCents += changeCents
      if (releaseAt !== null && releaseAt > now() && !exempt) ledger.income.locks.push({ cents: changeCents, releaseAt })
      return addFlow(ledger, { bizType, title, changeCents, releaseAt })
    },
    flows: (account) => ledgerOf(account).income.flows,
    taxNoticeAccepted: (account) => ledgerOf(account).taxNoticeAccepted,
    acceptTaxNotice(account) {
      ledgerOf(account).taxNoticeAccepted = true
    },

    // Moves income into the consumption account at 1 bean = 1 yuan, locked amounts first.
    transfer(account, amountCents) {
      const ledger = ledgerOf(account)
      takeIncome(ledger, amountCents, true)
      addFlow(ledger, { bizType: 'income_transfer_out', title: '转入消费账户', changeCents: -amountCents })
      return store.post(account, { changeCents: amountCents, bizType: 'income_transfer_in', remark: '收益账户转入' })
    },

    verifiedName: (account) => ledgerOf(account).verifiedName,
    setVerifiedName(account, name) {
      ledgerOf(account).verifiedName = name
    },

    // ---- bank cards ----
    payout: (account) => ledgerOf(account).payout,
    setPayout(account, card) {
      const record = { id: nextId(), channel: 'bank', isDefault: true, status: '0', ...card }
      ledgerOf(account).payout = record
      return record
    },

    // ---- withdrawals ----
    withholdings: (account, year) => ledgerOf(account).withholdings.filter((entry) => entry.year === year),
    withdrawals: (account) => ledgerOf(account).withdrawals,
    // { owner (account id text), record } of a withdrawal number, or null.
    withdrawalByNo: (withdrawNo) => {
      for (const [owner, ledger] of ledgers) {
        const record = ledger.withdrawals.find((entry) => entry.withdrawNo === withdrawNo)
        if (record) return { owner, record }
      }
      return null
    },
    // Debits the principal (tax included) at once; the tax joins the year's withholdings.
    applyWithdrawal(account, { preview, payout, tax }) {
      const ledger = ledgerOf(account)
      takeIncome(ledger, preview.amountCents, false)
      const id = nextId()
      const record = {
        id,
        withdrawNo: `W${String(now()).slice(-10)}${id.padStart(4, '0')}`,
        ...preview,
        taxYear: tax.taxYear,
        taxMonth: tax.taxMonth,
        payoutChannel: payout.channel,
        payoutAccountNo: payout.accountNo,
        payoutBankName: payout.bankName,
        status: WithdrawStatus.pending,
        rejectReason: '',
        thirdTransferNo: '',
        appliedAt: stamp(),
        reviewedAt: null,
        paidAt: null,
      }
      ledger.withdrawals.push(record)
      ledger.withholdings.push({ withdrawalId: id, year: tax.taxYear, month: tax.taxMonth, taxableCents: preview.taxableCents, taxCents: preview.taxCents })
      addFlow(ledger, { bizType: 'income_withdraw_freeze', title: '提现', changeCents: -preview.amountCents })
      return record
    },
    // The operator's decision; a rejected or failed withdrawal gives principal and tax back.
    decideWithdrawal(ownerKey, record, { status, reason = '', thirdTransferNo = '' }) {
      const ledger = ledgers.get(ownerKey)
      record.status = status
      record.reviewedAt ??= stamp()
      if (status === WithdrawStatus.paid) {
        record.paidAt = stamp()
        record.thirdTransferNo = thirdTransferNo || `T${record.withdrawNo}`
      }
      if (REFUNDED_WITHDRAWALS.has(status)) {
        record.rejectReason = reason
        ledger.income.taxableCents += record.taxableCents
        ledger.income.exemptCents += record.exemptCents
        ledger.withholdings = ledger.withholdings.filter((entry) => entry.withdrawalId !== record.id)
        addFlow(ledger, {
          bizType: 'income_withdraw_refund',
          title: status === WithdrawStatus.rejected ? '提现驳回退回' : '提现失败退回',
          changeCents: record.amountCents,
        })
      }
      return record
    },

    // ---- recharge orders ----
    addRechargeOrder(account, { channel, amountCents, origin }) {
      const orderNo = `R${String(now()).slice(-10)}${nextId().padStart(4, '0')}`
      const pageToken = randomBytes(16).toString('base64url')
      const payPageUrl = `${origin}/pay/${orderNo}?t=${pageToken}`
      const order = { orderNo, owner: key(account), channel, amountCents, status: 'pending', qrCode: payPageUrl, payPageUrl, pageToken, createdAt: now() }
      rechargeOrders.set(orderNo, order)
      return order
    },
    rechargeOrder: (orderNo) => rechargeOrders.get(orderNo) ?? null,
    rechargeOrders: (account) => [...rechargeOrders.values()].filter((order) => order.owner === key(account)).reverse(),
    // What counts against the daily limit when an order is made: paid today, and the
    // orders made today still open for payment, so unpaid orders cannot stack past the
    // limit. Older unpaid ones do not block the day; their payment is held to it instead.
    rechargedToday(account) {
      return [...rechargeOrders.values()]
        .filter((order) => order.owner === key(account))
        .filter((order) => (order.status === 'paid' && isToday(order.paidAt)) || (order.status === 'pending' && isToday(order.createdAt)))
        .reduce((sum, order) => sum + order.amountCents, 0)
    },
    // Pays a pending order once: the beans go to its owner. A payment past the day's limit
    // is declined and the order closed. Answers the order.
    settleRecharge(order, accountOf) {
      if (order.status !== 'pending') return order
      const paidToday = [...rechargeOrders.values()]
        .filter((other) => other.owner === order.owner && other.status === 'paid' && isToday(other.paidAt))
        .reduce((sum, other) => sum + other.amountCents, 0)
      if (paidToday + order.amountCents > rules.rechargeDailyMaxCents) return store.closeRecharge(order)
      order.status = 'paid'
      order.paidAt = now()
      const channel = RECHARGE_CHANNELS.find((entry) => entry.code === order.channel)
      store.post(accountOf(order.owner), {
        changeCents: order.amountCents,
        bizType: 'recharge',
        bizId: order.orderNo,
        remark: '钱包充值',
        fields: [
          { label: '支付方式', value: channel?.name ?? order.channel, copyable: false },
          { label: '充值订单号', value: order.orderNo, copyable: true },
        ],
      })
      return order
    },
    closeRecharge(order) {
      if (order.status === 'pending') order.status = 'closed'
      return order
    },

    // ---- the payment page's orders: recharges and the registered businesses' ----
    // A business registers once, when the state is built; its orders carry orderNo,
    // amountCents, status and pageToken, as recharge orders do.
    registerPayable(kind) {
      payables.push(kind)
    },
    // { order, settle(), close() } of an order number, or null.
    payable(orderNo, accountOf) {
      const recharge = rechargeOrders.get(orderNo)
      if (recharge) return { order: recharge, settle: () => store.settleRecharge(recharge, accountOf), close: () => store.closeRecharge(recharge) }
      for (const kind of payables) {
        const order = kind.find(orderNo)
        if (order) return { order, settle: () => kind.settle(order), close: () => kind.close(order) }
      }
      return null
    },

    // ---- answers of money moves, per caller, kind and request id ----
    earlier: (account, kind, requestId) => answers.get(`${key(account)}\n${kind}\n${requestId}`) ?? null,
    remember(account, kind, requestId, fingerprint, envelope) {
      answers.set(`${key(account)}\n${kind}\n${requestId}`, { fingerprint, envelope })
    },

    // ---- the real-name service ----
    refusal: (identity) => identityRefusals.get(identity) ?? null,
    refuseIdentity(identity, reason) {
      identityRefusals.set(identity, reason)
    },
    identityRefusals: () => identityRefusals.size,
    identityDigest: (identity) => createHmac('sha256', identityKeySecret).update(identity).digest('hex'),
    // Whether an identity is free for this account: one identity verifies one account.
    identityFree: (account, digest) => (identityHolders.get(digest) ?? key(account)) === key(account),
    holdIdentity(account, digest) {
      identityHolders.set(digest, key(account))
    },
    releaseIdentity(account, digest) {
      if (identityHolders.get(digest) === key(account)) identityHolders.delete(digest)
    },
    kycTriesToday: (account) => kycTries.get(`${key(account)}\n${dayKey()}`) ?? 0,
    countKycTry(account) {
      const once = `${key(account)}\n${dayKey()}`
      kycTries.set(once, (kycTries.get(once) ?? 0) + 1)
    },
    addKycSubmission: (submission) => kycSubmissions.push(submission),
    kycSubmissions: () => [...kycSubmissions].reverse(),

    clear() {
      ledgers.clear()
      rechargeOrders.clear()
      answers.clear()
      identityRefusals.clear()
      identityHolders.clear()
      kycTries.clear()
      kycSubmissions.length = 0
      rules = defaultRules()
      sequence = 0
    },
  }
  return store
}
