/*
 * Provider membership as the page shows it: the readers of tiers, plans, the status, the
 * payment channels and the provider entitlement (camelCase or snake_case members), and the
 * plan display: prices from whole cents, durations, tier colours and the expiry text.
 */
import { asObject, bool, field, httpUrl, int, serverTime, text } from '../../api/envelope.js'
import { isPlainObject, parseIfJsonText } from '../../api/payload.js'
import { formatPriceCents } from '../../shared/format/money.js'

export const MemberChannel = Object.freeze({ balance: 'balance', wechat: 'wechat', alipay: 'alipay' })
const USED_CHANNELS = Object.values(MemberChannel)

export const DEFAULT_PLAN_TITLE = '权益套餐'
export const UNNAMED_ENTITLEMENT = '未开通权益'

// Whole cents of an integer (or its digits); 0 otherwise.
function cents(value) {
  if (Number.isSafeInteger(value)) return value
  const raw = text(value)
  return /^-?\d+$/.test(raw) && Number.isSafeInteger(Number(raw)) ? Number(raw) : 0
}

const positive = (value, fallback) => {
  const number = int(value)
  return number > 0 ? number : fallback
}

// Benefits: a JSON text or a list, of items with a code and a title (or label, or name),
// or of plain texts.
export function benefitsFrom(value) {
  const parsed = parseIfJsonText(value)
  if (!Array.isArray(parsed)) return []
  return parsed
    .map((item, index) => {
      if (isPlainObject(item)) return { code: text(item.code) || String(index), title: text(item.title) || text(item.label) || text(item.name) }
      return { code: String(index), title: text(item) }
    })
    .filter((item) => item.title)
}

// Tiers above level 0, ascending.
export function vipLevelsFrom(list) {
  if (!Array.isArray(list)) return []
  return list
    .filter(isPlainObject)
    .map((item) => ({ level: int(item.level), name: text(item.name), benefits: benefitsFrom(item.benefits), iconUrl: httpUrl(field(item, 'iconUrl')) }))
    .filter((item) => item.level > 0)
    .sort((a, b) => a.level - b.level)
}

// Plans with an id, marked first-purchase for an eligible user, by level and then price.
export function plansFrom(list, { firstPurchaseEligible = false } = {}) {
  if (!Array.isArray(list)) return []
  return list
    .filter(isPlainObject)
    .map((item) => {
      const unit = text(field(item, 'durationUnit')).toLowerCase()
      return {
        id: text(item.id),
        title: text(item.title) || DEFAULT_PLAN_TITLE,
        vipLevel: positive(field(item, 'vipLevel'), 1),
        duration: positive(item.duration, 1),
        durationUnit: ['day', 'month', 'year'].includes(unit) ? unit : 'month',
        priceCents: cents(field(item, 'priceCents')),
        originalPriceCents: cents(field(item, 'originalPriceCents')),
        firstPriceCents: cents(field(item, 'firstPriceCents')),
        firstPurchase: firstPurchaseEligible,
      }
    })
    .filter((plan) => plan.id)
    .sort((a, b) => a.vipLevel - b.vipLevel || a.priceCents - b.priceCents)
}

export function memberStatusFrom(data) {
  const source = asObject(data) ?? {}
  return {
    vipLevel: Math.max(0, int(field(source, 'vipLevel'))),
    vipActive: bool(field(source, 'vipActive')),
    vipExpireTime: serverTime(field(source, 'vipExpireTime')),
    firstPurchaseEligible: bool(field(source, 'firstPurchaseEligible')),
  }
}

// Only balance, WeChat and Alipay are used here; Alipay is offered first.
export function channelsFrom(list) {
  if (!Array.isArray(list)) return []
  const seen = new Set()
  const channels = []
  for (const item of list) {
    const code = text(isPlainObject(item) ? item.code || item.channel : item).toLowerCase()
    if (!USED_CHANNELS.includes(code) || seen.has(code)) continue
    seen.add(code)
    channels.push({ code, name: isPlainObject(item) ? text(item.name) : '' })
  }
  return [...channels.filter((item) => item.code === MemberChannel.alipay), ...channels.filter((item) => item.code !== MemberChannel.alipay)]
}

export function entitlementFrom(data) {
  const source = asObject(data) ?? {}
  const provider = bool(source.provider)
  const vipActive = bool(field(source, 'vipActive'))
  const memberRequired = bool(field(source, 'memberRequired'))
  return {
    provider,
    levelName: text(field(source, 'levelName')) || UNNAMED_ENTITLEMENT,
    vipActive,
    vipLevel: Math.max(0, int(field(source, 'vipLevel'))),
    maxGames: Math.max(0, int(field(source, 'maxGames'))),
    maxServicesPerGame: Math.max(0, int(field(source, 'maxServicesPerGame'))),
    usedGames: Math.max(0, int(field(source, 'usedGames'))),
    usedDirections: Math.max(0, int(field(source, 'usedDirections'))),
    hasGrace: bool(field(source, 'hasGrace')),
    memberRequired,
    blocked: memberRequired && provider && !vipActive,
  }
}

// ---- display ----

// The first price applies to a first-purchase plan with a positive first price.
export const firstPriceApplies = (plan) => plan.firstPurchase && plan.firstPriceCents > 0
export const planPriceCents = (plan) => (firstPriceApplies(plan) ? plan.firstPriceCents : plan.priceCents)
export const planPriceText = (plan) => formatPriceCents(planPriceCents(plan))
export const renewalPriceText = (plan) => formatPriceCents(plan.priceCents)

const UNIT_TEXT = { year: '年', month: '个月', day: '天' }
export const durationText = (plan) => `${plan.duration} ${UNIT_TEXT[plan.durationUnit] ?? UNIT_TEXT.month}`

// The plans of a tier, or every plan when the tier has none.
export function plansOfTier(plans, level) {
  const own = plans.filter((plan) => plan.vipLevel === level)
  return own.length ? own : plans
}

export const levelLabel = (levels, level) => levels.find((item) => item.level === level)?.name || `VIP ${level}`

// Card gradient, wash, glow and ink of levels 1 to 7; others take the nearest.
const TIERS = [
  { from: '#2A2A32', to: '#8B8B98', wash: 'rgba(139, 139, 152, 0.14)', glow: 'rgba(139, 139, 152, 0.45)', ink: '#F4F4F6' },
  { from: '#5C3410', to: '#E8B86A', wash: 'rgba(232, 184, 106, 0.16)', glow: 'rgba(232, 184, 106, 0.5)', ink: '#FFF6E6' },
  { from: '#3D4A5C', to: '#D5DEE8', wash: 'rgba(213, 222, 232, 0.18)', glow: 'rgba(213, 222, 232, 0.5)', ink: '#F7FAFD' },
  { from: '#7A3E08', to: '#FFD369', wash: 'rgba(255, 211, 105, 0.16)', glow: 'rgba(255, 211, 105, 0.55)', ink: '#FFF8E1' },
  { from: '#0B4A5C', to: '#7EF0FF', wash: 'rgba(126, 240, 255, 0.14)', glow: 'rgba(126, 240, 255, 0.5)', ink: '#ECFDFF' },
  { from: '#142C8A', to: '#8EC5FF', wash: 'rgba(142, 197, 255, 0.16)', glow: 'rgba(142, 197, 255, 0.5)', ink: '#EEF6FF' },
  { from: '#2A0C00', to: '#F0B429', wash: 'rgba(240, 180, 41, 0.16)', glow: 'rgba(240, 180, 41, 0.55)', ink: '#FFF7E0' },
]
export const clampTier = (level) => Math.min(7, Math.max(1, Math.trunc(Number(level)) || 1))
export const tierColours = (level) => TIERS[clampTier(level) - 1]

const two = (value) => String(value).padStart(2, '0')
export function expiryText(status) {
  if (!status?.vipActive || status.vipExpireTime === null || status.vipExpireTime === undefined) return '尚未开通'
  const date = new Date(status.vipExpireTime)
  return `有效期至 ${date.getFullYear()}.${two(date.getMonth() + 1)}.${two(date.getDate())}`
}

// The entitlement block's lines.
export function entitlementLines(entitlement) {
  const lines = [
    `最多 ${entitlement.maxGames} 个游戏 · 每个游戏最多 ${entitlement.maxServicesPerGame} 个服务`,
    `当前已使用 ${entitlement.usedGames} 个游戏、${entitlement.usedDirections} 个服务方向`,
  ]
  return {
    title: `${entitlement.levelName} · 大神服务额度`,
    lines,
    blocked: entitlement.blocked ? '开通权益后才能接单，未开通期间主页不在大神列表展示。' : '',
    grace: entitlement.hasGrace ? '当前方向已超额，请在宽限期内续费或选择保留方向。' : '',
  }
}

// The QR dialog's time left: minutes and two-digit seconds ("4:59"), never below "0:00".
export function countdownText(ms) {
  const seconds = Math.max(0, Math.ceil(ms / 1000))
  return `${Math.floor(seconds / 60)}:${two(seconds % 60)}`
}
