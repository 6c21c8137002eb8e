/*
 * The "me" section's entries: key, label, hint, tone colour and when each shows, in the
 * groups the rail and pane list them in. Pure: the controller hands in what it knows.
 */
export const MeEntry = Object.freeze({
  orders: 'orders',
  wallet: 'wallet',
  member: 'member',
  decor: 'decor',
  growth: 'growth',
  premiumId: 'premium-id',
  referral: 'referral',
  bindOrder: 'bind-order',
  kyc: 'kyc',
  security: 'security',
  reports: 'reports',
  feedback: 'feedback',
  onboarding: 'onboarding',
})

export const DEFAULT_ENTRY = MeEntry.orders
const ORDERS_HINT = '下单、服务进度与售后'

/*
 * facts: {
 *   staff, provider,            the account's roles
 *   operationsLoaded,           the provider's operations record came (member)
 *   profileStatus,              that record's profile status, '' without a profile
 *   walletEnabled, premiumIdPurchaseEnabled, feedbackDisabled,
 *   ownsPremiumId, kycLabel, kycTone,
 *   orderCounts: { unpaid, inService, awaitingReview },
 *   onboardingCard: { title, subtitle, trailing } | null
 * }
 */
const ENTRIES = [
  {
    group: '订单与资产',
    key: MeEntry.orders,
    label: '我买的服务',
    color: '#38bdf8',
    shows: (f) => !f.staff,
    hint: (f) => orderSummary(f.orderCounts) || ORDERS_HINT,
  },
  { group: '订单与资产', key: MeEntry.wallet, label: '我的钱包', hint: '金豆充值、收益与提现', color: '#f59e0b', shows: (f) => f.walletEnabled },
  { group: '订单与资产', key: MeEntry.member, label: '权益', hint: '大神权益与服务额度', color: '#eab308', shows: (f) => f.provider && f.operationsLoaded },
  { group: '装扮与成长', key: MeEntry.decor, label: '装扮', hint: '头像、资料卡与社区封面', color: '#ec4899', shows: () => true },
  { group: '装扮与成长', key: MeEntry.growth, label: '等级', hint: '成长值、签到与任务', color: '#22c55e', shows: () => true },
  {
    group: '装扮与成长',
    key: MeEntry.premiumId,
    label: '靓号',
    hint: '挑一个好记的奎洛号',
    color: '#8b5cf6',
    shows: (f) => f.premiumIdPurchaseEnabled,
    trailing: (f) => (f.ownsPremiumId ? { text: '已拥有' } : null),
  },
  { group: '装扮与成长', key: MeEntry.referral, label: '推荐官', hint: '邀请好友，获得推荐分成', color: '#f97316', shows: (f) => referralShown(f) },
  { group: '装扮与成长', key: MeEntry.bindOrder, label: '绑定订单', hint: '找回站外购买的服务', color: '#0ea5e9', shows: (f) => !referralShown(f) && !f.staff },
  {
    group: '账号',
    key: MeEntry.kyc,
    label: '实名认证',
    hint: '身份核验与资金安全',
    color: '#13987f',
    shows: () => true,
    trailing: (f) => (f.kycLabel ? { text: f.kycLabel, tone: f.kycTone || 'muted' } : null),
  },
  { group: '账号', key: MeEntry.security, label: '账号与安全', hint: '手机号、密码与注销', color: '#64748b', shows: () => true },
  { group: '账号', key: MeEntry.reports, label: '我的举报', hint: '处理进度与处罚结果', color: '#ef4444', shows: () => true },
  { group: '账号', key: MeEntry.feedback, label: '反馈', hint: '问题、建议与处理进度', color: '#6366f1', shows: (f) => !f.feedbackDisabled },
  {
    group: '账号',
    key: MeEntry.onboarding,
    label: (f) => f.onboardingCard?.title || '大神入驻',
    hint: (f) => f.onboardingCard?.subtitle || '选主场 · 签合同 · 缴保证金',
    color: '#FF6B35',
    shows: (f) => !f.staff || f.provider,
    trailing: (f) => (f.onboardingCard?.trailing ? { text: f.onboardingCard.trailing } : null),
  },
]

const GROUPS = ['订单与资产', '装扮与成长', '账号']

function referralShown(facts) {
  return facts.provider === true && (facts.profileStatus === '' || facts.profileStatus === 'ACTIVE')
}

const count = (value) => {
  const number = Math.trunc(Number(value))
  return Number.isFinite(number) && number > 0 ? number : 0
}

// "N 单待支付", else "N 单进行中", else "N 单待评价", else ''.
export function orderSummary(counts) {
  const { unpaid, inService, awaitingReview } = counts ?? {}
  if (count(unpaid)) return `${count(unpaid)} 单待支付`
  if (count(inService)) return `${count(inService)} 单进行中`
  if (count(awaitingReview)) return `${count(awaitingReview)} 单待评价`
  return ''
}

export const ordersBadge = (counts) => count(counts?.unpaid) + count(counts?.awaitingReview)

// [{ title, entries: [{ key, label, hint, color, trailing, badge }] }], empty groups left out.
export function meEntryGroups(facts) {
  const groups = GROUPS.map((title) => ({ title, entries: [] }))
  for (const entry of ENTRIES) {
    if (!entry.shows(facts)) continue
    const hint = typeof entry.hint === 'function' ? entry.hint(facts) : entry.hint
    const badge = entry.key === MeEntry.orders ? ordersBadge(facts.orderCounts) : 0
    groups[GROUPS.indexOf(entry.group)].entries.push({
      key: entry.key,
      label: typeof entry.label === 'function' ? entry.label(facts) : entry.label,
      hint,
      color: entry.color,
      trailing: entry.trailing?.(facts) ?? null,
      badge,
    })
  }
  return groups.filter((group) => group.entries.length > 0)
}

export const entryKeysOf = (groups) => groups.flatMap((group) => group.entries.map((entry) => entry.key))

// The label of any entry, shown or not (a page's title).
export const entryLabel = (key) => {
  const label = ENTRIES.find((entry) => entry.key === key)?.label ?? ''
  return typeof label === 'function' ? label({}) : label
}
export const entryHint = (key) => {
  const hint = ENTRIES.find((entry) => entry.key === key)?.hint
  if (typeof hint === 'string') return hint
  return key === MeEntry.onboarding ? hint({}) : ORDERS_HINT
}
