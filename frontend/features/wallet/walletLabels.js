import { needsWalletSetup } from '../../session/walletStatus.js'

// What the wallet's records are called and how they are coloured: bill titles and
// categories, explanations, KYC labels, withdrawal states, tax methods, payment channels.

export const BillCategory = Object.freeze({
  recharge: { label: '充值', color: '#22C55E' },
  withdraw: { label: '提现', color: '#0EA5E9' },
  member: { label: '权益', color: '#F5A524' },
  premiumId: { label: '靓号', color: '#8B5CF6' },
  gift: { label: '礼物', color: '#EC4899' },
  serviceOrder: { label: '服务订单', color: '#FF6B35' },
  referral: { label: '推荐分成', color: '#6366F1' },
  deposit: { label: '保证金', color: '#F59E0B' },
  other: { label: '其他', color: '#14B8A6' },
})

const FALLBACK_TITLE = '金豆变动'

// bizType -> [title, category]
const BILL_TYPES = {
  recharge: ['钱包充值', 'recharge'],
  wallet_recharge: ['钱包充值', 'recharge'],
  income_transfer_in: ['收益账户转入', 'recharge'],
  withdraw: ['提现', 'withdraw'],
  wallet_withdraw: ['提现', 'withdraw'],
  wallet_withdraw_freeze: ['提现', 'withdraw'],
  wallet_withdraw_refund: ['提现退回', 'withdraw'],
  member_order: ['开通权益', 'member'],
  premium_id_purchase: ['购买靓号', 'premiumId'],
  gift_send: ['送出礼物', 'gift'],
  gift_receive: ['收到礼物', 'gift'],
  provider_order_escrow: ['服务订单支付', 'serviceOrder'],
  provider_order_settlement: ['服务订单收入', 'serviceOrder'],
  provider_order_service_commission: ['订单客服分成', 'serviceOrder'],
  provider_order_reward: ['推荐分成', 'referral'],
  provider_dispute_refund: ['纠纷退款', 'serviceOrder'],
  provider_deposit_pay: ['缴纳保证金', 'deposit'],
  provider_deposit_refund: ['保证金退还', 'deposit'],
  iap_refund: ['苹果退款扣回', 'other'],
  iap_debt_offset: ['抵扣苹果退款欠款', 'other'],
  iap_refund_reversal: ['苹果撤销退款退回', 'other'],
}

const ORDER_REFUND_EXPLANATION = '订单未完成，支付金额已退回消费账户。'

const EXPLANATIONS = {
  provider_order_reward: '你推荐的用户下了服务订单，订单完成结算后，按推荐官分成比例计入你的收益账户。',
  provider_order_settlement: '服务订单完成后，按大神分成比例结算给你的服务收入。',
  provider_order_service_commission: '你负责调度的服务订单完成后，按订单客服分成比例获得的收入。',
  provider_order_escrow: '支付后由平台托管，订单完成后结算给大神；订单取消或退款时退回消费账户。',
  provider_dispute_refund: '订单纠纷处理后判定的退款，已退回消费账户。',
  provider_deposit_pay: '签约服务方向所需的合同保证金，合同结束后可申请退还。',
  provider_deposit_refund: '合同保证金已退还。',
  income_transfer_in: '从收益账户一次性转入消费账户，不计个税，转入后只能用于消费，不能再提现。',
  iap_refund: '这笔苹果内购充值已被苹果退款，对应金豆已从消费账户扣回。',
  iap_debt_offset: '之前有苹果退款未能扣回的金豆，本次充值到账后已先行抵扣。',
  iap_refund_reversal: '苹果撤销了之前的退款，之前扣回的金豆已退回到消费账户。',
  wallet_withdraw_freeze: '提现申请已扣款，提现未成功时会退回。',
  wallet_withdraw_refund: '提现未成功，款项已退回消费账户。',
}

const isOrderRefund = (type) => type.startsWith('provider_order_') && type.endsWith('_refund')

// { title, category } of a bill: the server's title wins; known types by the table; the
// order and deposit families by their prefix; the rest by its remark.
export function billKind({ bizType = '', serverTitle = '', remark = '' } = {}) {
  const type = String(bizType ?? '')
  const known = Object.hasOwn(BILL_TYPES, type) ? BILL_TYPES[type] : null
  let title = known?.[0]
  let category = known?.[1]
  if (!known) {
    if (isOrderRefund(type)) [title, category] = ['服务订单退款', 'serviceOrder']
    else if (type.startsWith('provider_order_')) category = 'serviceOrder'
    else if (type.startsWith('provider_deposit_')) category = 'deposit'
    else category = 'other'
  }
  return { title: serverTitle || title || remark || FALLBACK_TITLE, category }
}

export const isRefundType = (bizType) => String(bizType ?? '').endsWith('_refund')

export function billExplanation(bizType) {
  const type = String(bizType ?? '')
  if (Object.hasOwn(EXPLANATIONS, type)) return EXPLANATIONS[type]
  return isOrderRefund(type) ? ORDER_REFUND_EXPLANATION : ''
}

// The sentence under a bill's amount in its detail.
export function billDirectionText(changeCents, bizType) {
  if (changeCents < 0) return '已从消费账户扣除'
  return isRefundType(bizType) ? '已退回到消费账户' : '已存入消费账户'
}

// ---- income flows ----

const INCOME_COLORS = {
  provider_order_settlement: '#FF6B35',
  provider_order_service_commission: '#FF6B35',
  provider_order_reward: '#6366F1',
  gift_receive: '#EC4899',
  provider_deposit_refund: '#F59E0B',
  income_withdraw_freeze: '#0EA5E9',
  income_withdraw_refund: '#0EA5E9',
  income_transfer_out: '#8B5CF6',
}
export const incomeFlowColor = (bizType) => INCOME_COLORS[bizType] ?? '#14B8A6'

export const incomeIdentityLabel = (identity) => ({ PROVIDER: '大神', ORDER_SERVICE: '订单客服' })[identity] ?? '合同已终止'

// ---- KYC ----

// The minors' rule that verification turns youth mode on, under every wallet dialog and the verification form.
export const MINOR_VERIFICATION_NOTE = '根据法规，未满 18 周岁的用户认证后将自动开启青少年模式，并不能提现、申请成为大神；满 18 周岁当天自动解除。'

export const KycTone = Object.freeze({ success: '#22C55E', danger: '#EF4444' })

export function kycTone(status) {
  if (status.kycState === 'approved') return KycTone.success
  if (status.kycState === 'rejected') return KycTone.danger
  return ''
}

// Where a tap on verification leads: the wallet page until the wallet can take it.
export const kycTarget = (status) => (!status.enabled || needsWalletSetup(status) ? 'wallet' : 'kyc')

// ---- withdrawals and tax ----

export const WithdrawStatus = Object.freeze({ 0: '待审核', 1: '处理中', 2: '已到账', 3: '已驳回', 4: '失败' })
export const withdrawFailed = (status) => status === '3' || status === '4'

export const TAX_METHODS = Object.freeze({
  LABOR_CUMULATIVE: '劳务报酬累计预扣',
  PER_TIME: '劳务报酬按次预扣',
  PAYROLL: '工资薪金',
})
export const taxMethodLabel = (method) => TAX_METHODS[method] ?? method ?? ''

export function taxText(method) {
  if (method === 'PAYROLL') return '个税按工资薪金由平台汇总申报，提现时不单独扣税'
  return `提现时按「${taxMethodLabel(method)}」预扣个税，免税部分（如保证金退还）不计税`
}

// ---- payment channels ----

const CHANNEL_NAMES = { wechat: '微信支付', alipay: '支付宝', balance: '金豆支付' }
const CHANNEL_BLURBS = { alipay: '推荐使用，安全快捷', wechat: '微信安全支付' }
export const channelName = (code, name = '') => CHANNEL_NAMES[code] ?? (name || code)
export const channelBlurb = (code) => CHANNEL_BLURBS[code] ?? '安全支付'

export function payPrompt(code) {
  if (code === 'wechat') return '请使用微信扫码支付'
  if (code === 'alipay') return '请使用支付宝扫码支付'
  return '请使用微信 / 支付宝扫码支付'
}

// A withdrawal record's state as its row says it.
const WITHDRAW_ROW_STATES = { 0: '待审核', 1: '已审核 · 等待到账', 2: '已到账', 3: '已驳回并退款', 4: '打款失败并退款' }
export const withdrawRowState = (status) => WITHDRAW_ROW_STATES[status] ?? WithdrawStatus[status] ?? '处理中'
