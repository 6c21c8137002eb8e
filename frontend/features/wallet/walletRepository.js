// The wallet's server calls and their decoders. Amounts are whole cents throughout: cents
// fields as integers, decimal texts through the strict parser. Bodies carrying a fund
// password, an identity or a card number go encrypted; money moves carry a request id that
// a retry reuses, so the service takes each once.
import { ApiError, asObject, bool, decodeData, decodeObject, decodePage, field, objects, serverTime, strings, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { isPlainObject } from '../../api/payload.js'
import { parseCents } from '../../shared/format/money.js'
import { paymentOutcomeUnknown } from '../gifts/index.js'
import { kycStateOf, walletStateOf } from '../../session/walletStatus.js'

export const WalletPath = Object.freeze({
  status: '/app/wallet/status',
  open: '/app/wallet/open',
  kycSubmit: '/app/wallet/kyc/submit',
  balanceLogs: '/app/wallet/balance/logs',
  rechargeChannels: '/app/wallet/recharge/channels',
  rechargeCreate: '/app/wallet/recharge/create',
  recharge: '/app/wallet/recharge',
  payoutAccounts: '/app/wallet/payout/accounts',
  payoutBanks: '/app/wallet/payout/banks',
  rules: '/app/wallet/rules',
  withdrawPreview: '/app/wallet/withdraw/preview',
  withdrawApply: '/app/wallet/withdraw/apply',
  withdrawPage: '/app/wallet/withdraw/page',
  incomeSummary: '/app/wallet/income/summary',
  incomeFlows: '/app/wallet/income/flows',
  incomeTransfer: '/app/wallet/income/transfer',
})

export const WalletFallback = Object.freeze({
  status: '获取钱包状态失败',
  open: '开通钱包失败',
  submitKyc: '提交实名认证失败',
  balanceLogs: '获取钱包流水失败',
  balanceLogDetail: '获取流水详情失败',
  rechargeChannels: '获取充值通道失败',
  rechargeChannelsShape: '充值通道格式异常',
  createRecharge: '创建充值订单失败',
  rechargeOrder: '查询充值结果失败',
  payoutAccounts: '获取收款账户失败',
  payoutAccountsShape: '收款账户格式异常',
  payoutBanks: '获取开户银行失败',
  payoutBanksShape: '开户银行格式异常',
  bindBankCard: '保存银行卡失败',
  rules: '获取钱包规则失败',
  previewWithdraw: '提现试算失败',
  applyWithdraw: '提交提现失败',
  withdrawRecords: '获取提现记录失败',
  incomeSummary: '获取收益账户失败',
  incomeFlows: '获取收益流水失败',
  transfer: '转入消费账户失败',
})

export const PAGE_SIZE = 20
const ENCRYPTED = { headers: { isEncrypt: 'true' } }

// ---- field readers ----

// Whole cents from an integer (or its text); null otherwise.
export function centsValue(value) {
  if (Number.isSafeInteger(value)) return value
  const raw = text(value)
  return /^[+-]?\d+$/.test(raw) && Number.isSafeInteger(Number(raw)) ? Number(raw) : null
}

// Cents of `<base>Cents`, else of the decimal text `<base>` (yuan or beans).
export function centsOf(source, base) {
  const cents = centsValue(field(source, `${base}Cents`))
  if (cents !== null) return cents
  const decimal = field(source, base)
  return typeof decimal === 'number' ? parseCents(String(decimal)) : parseCents(text(decimal))
}

const centsOr0 = (source, base) => centsOf(source, base) ?? 0
const textOf = (source, name) => text(field(source, name))
const timeOf = (source, name) => serverTime(field(source, name))

// A JSON text or object; null when neither.
function jsonObject(value) {
  if (isPlainObject(value)) return value
  if (typeof value !== 'string' || !value.trim()) return null
  try {
    const parsed = JSON.parse(value)
    return isPlainObject(parsed) ? parsed : null
  } catch {
    return null
  }
}

// ---- decoders ----

export function walletStatusOf(data) {
  const source = asObject(data) ?? {}
  const photoRequired = field(source, 'kycPhotoRequired')
  return {
    enabled: bool(field(source, 'walletEnabled') ?? field(source, 'enabled')),
    state: walletStateOf(field(source, 'walletStatus') ?? field(source, 'state')),
    balanceCents: centsOr0(source, 'balance'),
    fundPasswordSet: bool(field(source, 'fundPasswordSet')),
    kycState: kycStateOf(field(source, 'kycStatus') ?? field(source, 'kycState')),
    realName: textOf(source, 'realName'),
    rejectReason: textOf(source, 'rejectReason'),
    configVersion: textOf(source, 'configVersion'),
    kycPhotoRequired: photoRequired === undefined || photoRequired === null ? true : bool(photoRequired),
  }
}

export const walletUsable = (status) => Boolean(status?.enabled) && status?.state === 'active'

export function balanceLogOf(row) {
  return {
    id: textOf(row, 'id'),
    changeCents: centsOr0(row, 'change'),
    beforeCents: centsOr0(row, 'before'),
    afterCents: centsOr0(row, 'after'),
    bizType: textOf(row, 'bizType'),
    bizId: textOf(row, 'bizId'),
    remark: textOf(row, 'remark'),
    createdAt: timeOf(row, 'createdAt') ?? timeOf(row, 'createTime'),
    serverTitle: textOf(row, 'title'),
  }
}

export function balanceLogDetailOf(data) {
  const counterpart = asObject(field(data, 'counterpart'))
  return {
    log: balanceLogOf(asObject(data.log) ?? {}),
    imageUrl: textOf(data, 'imageUrl'),
    counterpart: counterpart
      ? { role: textOf(counterpart, 'role') || '对方', nickname: textOf(counterpart, 'nickname'), avatar: textOf(counterpart, 'avatar') }
      : null,
    fields: objects(data.fields, (item) => ({ label: text(item.label), value: text(item.value), copyable: bool(item.copyable) })).filter(
      (item) => item.label && item.value,
    ),
  }
}

// "0.29" (percent) is 29 basis points: the percent text read as hundredths, exactly.
export const basisPointsOfPercent = (value) => (typeof value === 'number' ? parseCents(String(value)) : parseCents(text(value)))

export function rulesOf(data) {
  const source = asObject(data) ?? {}
  const basisPoints = centsValue(field(source, 'withdrawFeeRateBasisPoints')) ?? basisPointsOfPercent(field(source, 'withdrawFeeRate'))
  return {
    withdrawMinCents: centsOr0(source, 'withdrawMin'),
    withdrawMaxCents: centsOr0(source, 'withdrawMax'),
    withdrawDailyMaxCents: centsOr0(source, 'withdrawDailyMax'),
    withdrawFeeRateBasisPoints: basisPoints ?? 0,
    withdrawMinFeeCents: centsOr0(source, 'withdrawMinFee'),
    rechargeMinCents: centsOr0(source, 'rechargeMin'),
    rechargeMaxCents: centsOr0(source, 'rechargeMax'),
    rechargeDailyMaxCents: centsOr0(source, 'rechargeDailyMax'),
  }
}

export function paymentOrderOf(data) {
  return {
    orderNo: textOf(data, 'orderNo'),
    channel: textOf(data, 'channel') || textOf(data, 'payChannel'),
    amountCents: centsOr0(data, 'amount'),
    status: textOf(data, 'status').toLowerCase(),
    qrCode: textOf(data, 'qrCode'),
    payPageUrl: textOf(data, 'payPageUrl'),
  }
}

// The channel the wallet puts first wherever it offers payment channels.
export const PREFERRED_PAY_CHANNEL = 'alipay'

export function rechargeChannelsOf(list) {
  const channels = objects(list, (item) => ({ code: text(item.code) || text(item.channel), name: text(item.name) })).filter((item) => item.code)
  return [...channels.filter((item) => item.code === PREFERRED_PAY_CHANNEL), ...channels.filter((item) => item.code !== PREFERRED_PAY_CHANNEL)]
}

export function payoutAccountOf(row) {
  return {
    id: textOf(row, 'id'),
    channel: textOf(row, 'channel') || 'bank',
    accountNo: textOf(row, 'accountNo'),
    accountName: textOf(row, 'accountName'),
    bankName: textOf(row, 'bankName'),
    bankBranch: textOf(row, 'bankBranch'),
    isDefault: bool(field(row, 'isDefault')),
    status: textOf(row, 'status'),
  }
}

export const payoutAccountLabel = (account) => `${account.bankName || '银行卡'} 尾号${account.accountNo.replace(/\D/g, '').slice(-4)}`

export const EMPTY_INCOME_SUMMARY = Object.freeze({
  visible: false,
  identity: '',
  totalCents: 0,
  taxableCents: 0,
  exemptCents: 0,
  taxEnabled: false,
  taxMethod: '',
  withdrawing: false,
  withdrawableCents: 0,
  lockedCents: 0,
  nextReleaseAt: null,
  giftHoldDays: 0,
  taxNoticeText: '',
  taxNoticeCheckbox: '',
  taxNoticeAccepted: true,
  transferNoticeText: '',
})

export function incomeSummaryOf(data) {
  const source = asObject(data) ?? {}
  const accepted = field(source, 'taxNoticeAccepted')
  const total = centsOr0(source, 'total')
  return {
    visible: bool(field(source, 'visible')),
    identity: textOf(source, 'identity').toUpperCase(),
    totalCents: total,
    taxableCents: centsOr0(source, 'taxable'),
    exemptCents: centsOr0(source, 'exempt'),
    taxEnabled: bool(field(source, 'taxEnabled')),
    taxMethod: textOf(source, 'taxMethod').toUpperCase(),
    withdrawing: bool(field(source, 'withdrawing')),
    withdrawableCents: centsOf(source, 'withdrawable') ?? total,
    lockedCents: centsOr0(source, 'locked'),
    nextReleaseAt: timeOf(source, 'nextReleaseAt'),
    giftHoldDays: centsValue(field(source, 'giftHoldDays')) ?? 0,
    taxNoticeText: textOf(source, 'taxNoticeText'),
    taxNoticeCheckbox: textOf(source, 'taxNoticeCheckbox'),
    taxNoticeAccepted: accepted === undefined || accepted === null ? true : bool(accepted),
    transferNoticeText: textOf(source, 'transferNoticeText'),
  }
}

// Locked gift income cannot be withdrawn yet but may move into the consumption account.
export const transferableCents = (summary) => summary.withdrawableCents + summary.lockedCents

export const taxNoticeNeedsConfirmation = (summary) => summary.taxNoticeText !== '' && !summary.taxNoticeAccepted

export function incomeFlowOf(row) {
  return {
    id: textOf(row, 'id'),
    bizType: textOf(row, 'bizType'),
    title: textOf(row, 'title') || '收益账户变动',
    changeCents: centsOr0(row, 'change'),
    createdAt: timeOf(row, 'createdAt') ?? timeOf(row, 'createTime'),
    releaseAt: timeOf(row, 'releaseAt'),
  }
}

const SNAPSHOT_CENTS = [
  'taxable',
  'cumulativeIncome',
  'cumulativeIncomeAmount',
  'cumulativeDeduction',
  'cumulativeTaxable',
  'quickDeduction',
  'cumulativeTax',
  'priorWithheld',
  'incomeAmount',
  'tax',
]

export function taxSnapshotOf(value) {
  const source = jsonObject(value)
  if (!source) return null
  const snapshot = {
    taxMethod: (textOf(source, 'taxMethod') || textOf(source, 'method')).toUpperCase(),
    taxYear: centsValue(field(source, 'taxYear')),
    taxMonth: centsValue(field(source, 'taxMonth')),
    consecutiveMonths: centsValue(field(source, 'consecutiveMonths')),
    rateBasisPoints: centsValue(field(source, 'rateBasisPoints')),
  }
  for (const base of SNAPSHOT_CENTS) snapshot[`${base}Cents`] = centsOf(source, base)
  return snapshot
}

function taxPartsOf(source) {
  const snapshot = taxSnapshotOf(field(source, 'taxSnapshot') ?? field(source, 'taxDetail'))
  const method = textOf(source, 'taxMethod').toUpperCase() || snapshot?.taxMethod || ''
  return { taxMethod: method, taxSnapshot: snapshot && { ...snapshot, taxMethod: snapshot.taxMethod || method } }
}

export function withdrawPreviewOf(data) {
  return {
    amountCents: centsOr0(data, 'amount'),
    feeCents: centsOr0(data, 'fee'),
    actualCents: centsOr0(data, 'actual'),
    taxCents: centsOr0(data, 'tax'),
    taxableCents: centsOr0(data, 'taxable'),
    exemptCents: centsOr0(data, 'exempt'),
    ...taxPartsOf(data),
  }
}

export function withdrawRecordOf(row) {
  return {
    ...withdrawPreviewOf(row),
    id: textOf(row, 'id'),
    withdrawNo: textOf(row, 'withdrawNo'),
    taxYear: centsValue(field(row, 'taxYear')),
    taxMonth: centsValue(field(row, 'taxMonth')),
    payoutChannel: textOf(row, 'payoutChannel'),
    payoutAccountNo: textOf(row, 'payoutAccountNo'),
    payoutBankName: textOf(row, 'payoutBankName'),
    status: textOf(row, 'status'),
    rejectReason: textOf(row, 'rejectReason'),
    thirdTransferNo: textOf(row, 'thirdTransferNo'),
    appliedAt: timeOf(row, 'appliedAt'),
    reviewedAt: timeOf(row, 'reviewedAt'),
    paidAt: timeOf(row, 'paidAt'),
  }
}

export const payoutLabelOf = (record) => (record.payoutChannel === 'alipay' ? '支付宝' : record.payoutBankName || '银行卡')

export function kycResultOf(data) {
  const source = asObject(data) ?? {}
  const status = textOf(source, 'status')
  return { status: status === '1' ? 'approved' : status === '2' ? 'rejected' : 'pending', message: textOf(source, 'message') }
}

// ---- the repository ----

export function createWalletRepository(api) {
  async function attempt(fallback, work) {
    try {
      return await work()
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const get = async (path, params) => (await api.get(path, params ? { params } : undefined)).data
  const read = (path, fallback, decode, params) => attempt(fallback, async () => decode(decodeData(await get(path, params), fallback)))
  const object = (path, fallback, mapper, params) => attempt(fallback, async () => decodeObject(await get(path, params), mapper, fallback))
  const page = (path, fallback, mapper, params) => attempt(fallback, async () => decodePage(await get(path, params), mapper, fallback))
  const post = (path, body, fallback, options) => attempt(fallback, async () => decodeData((await api.post(path, body, options)).data, fallback))
  // A money move whose answer never came may still have been taken: the failure says so,
  // and the caller retries with the same request id.
  const move = async (path, body, fallback) => {
    let answer
    try {
      answer = await api.post(path, body, ENCRYPTED)
    } catch (error) {
      throw Object.assign(toApiError(error, fallback), { outcomeUnknown: paymentOutcomeUnknown(error) })
    }
    return attempt(fallback, async () => decodeData(answer.data, fallback))
  }
  const list = (shapeText) => (data) => {
    if (!Array.isArray(data)) throw new ApiError(shapeText)
    return data
  }

  return Object.freeze({
    status: () => read(WalletPath.status, WalletFallback.status, walletStatusOf),

    open: () => post(WalletPath.open, {}, WalletFallback.open, ENCRYPTED),

    submitKyc: ({ realName, idCard, idCardFrontOss = '', idCardBackOss = '' }) =>
      attempt(WalletFallback.submitKyc, async () => {
        const body = { realName: text(realName), idCard: text(idCard).toUpperCase() }
        if (text(idCardFrontOss)) body.idCardFrontOss = text(idCardFrontOss)
        if (text(idCardBackOss)) body.idCardBackOss = text(idCardBackOss)
        return kycResultOf(await post(WalletPath.kycSubmit, body, WalletFallback.submitKyc, ENCRYPTED))
      }),

    loadBalanceLogs: (pageNum, filterQuery = {}, pageSize = PAGE_SIZE) =>
      page(WalletPath.balanceLogs, WalletFallback.balanceLogs, balanceLogOf, { pageNum, pageSize, ...filterQuery }),

    loadBalanceLogDetail: (logId) => object(`${WalletPath.balanceLogs}/${encodeURIComponent(logId)}`, WalletFallback.balanceLogDetail, balanceLogDetailOf),

    loadRechargeChannels: () =>
      read(WalletPath.rechargeChannels, WalletFallback.rechargeChannels, (data) => rechargeChannelsOf(list(WalletFallback.rechargeChannelsShape)(data)), {
        platform: 'pc',
      }),

    createRecharge: (amountCents, payChannel) =>
      attempt(WalletFallback.createRecharge, async () => {
        const data = await post(WalletPath.rechargeCreate, { amountCents, payChannel, platform: 'pc' }, WalletFallback.createRecharge)
        if (!isPlainObject(data)) throw new ApiError(WalletFallback.createRecharge)
        return paymentOrderOf(data)
      }),

    loadRechargeOrder: (orderNo) => object(`${WalletPath.recharge}/${encodeURIComponent(orderNo)}`, WalletFallback.rechargeOrder, paymentOrderOf),

    loadPayoutAccounts: () =>
      read(WalletPath.payoutAccounts, WalletFallback.payoutAccounts, (data) => objects(list(WalletFallback.payoutAccountsShape)(data), payoutAccountOf)),

    loadPayoutBanks: () => read(WalletPath.payoutBanks, WalletFallback.payoutBanks, (data) => strings(list(WalletFallback.payoutBanksShape)(data))),

    bindBankCard: ({ accountNo, accountName, bankName, bankBranch = '', fundPassword }) =>
      post(
        WalletPath.payoutAccounts,
        {
          channel: 'bank',
          accountNo: text(accountNo),
          accountName: text(accountName),
          bankName: text(bankName),
          bankBranch: text(bankBranch),
          fundPassword,
          isDefault: true,
        },
        WalletFallback.bindBankCard,
        ENCRYPTED,
      ),

    loadRules: () => read(WalletPath.rules, WalletFallback.rules, rulesOf),

    previewWithdraw: (amountCents) => object(WalletPath.withdrawPreview, WalletFallback.previewWithdraw, withdrawPreviewOf, { amountCents }),

    applyWithdraw: ({ amountCents, payoutAccountId, fundPassword, taxNoticeAccepted = false, requestId }) => {
      const body = { amountCents, payoutAccountId, fundPassword, requestId }
      if (taxNoticeAccepted) body.taxNoticeAccepted = true
      return move(WalletPath.withdrawApply, body, WalletFallback.applyWithdraw)
    },

    loadWithdrawRecords: (pageNum, pageSize = PAGE_SIZE) =>
      page(WalletPath.withdrawPage, WalletFallback.withdrawRecords, withdrawRecordOf, { pageNum, pageSize }),

    loadIncomeSummary: () => read(WalletPath.incomeSummary, WalletFallback.incomeSummary, incomeSummaryOf),

    loadIncomeFlows: (pageNum, pageSize = PAGE_SIZE) => page(WalletPath.incomeFlows, WalletFallback.incomeFlows, incomeFlowOf, { pageNum, pageSize }),

    transferIncomeToConsumption: ({ amountCents, requestId, fundPassword }) =>
      move(WalletPath.incomeTransfer, { amountCents, requestId, fundPassword }, WalletFallback.transfer),
  })
}

export const walletRepository = createWalletRepository(http)
