// What the desk derives from the operations record, the contracts and the entitlement:
// whether the business operates, the status chip, the contract line and subtitle, the
// read-only notices, status words, page completeness and its next step, tag colours,
// package level names, the opening readiness, and the grace period's kept directions.
// Pure functions of their arguments; the stand-in enforces every rule again.

export const AcceptStatus = Object.freeze({ instant: 'INSTANT', busy: 'BUSY', bookable: 'BOOKABLE' })
export const ACCEPT_CHOICES = Object.freeze([
  { value: AcceptStatus.instant, label: '秒接单' },
  { value: AcceptStatus.busy, label: '忙碌' },
  { value: AcceptStatus.bookable, label: '可预约' },
])
export const acceptStatusOf = (value) => (value === AcceptStatus.instant || value === AcceptStatus.busy ? value : AcceptStatus.bookable)

const STATUS_WORDS = Object.freeze({
  ACTIVE: '可用',
  SUSPENDED: '已暂停',
  REVOKED: '已撤销',
  PUBLISHED: '已发布',
  PENDING: '审核中',
  SUBMITTED: '审核中',
  REVIEWING: '审核中',
  PENDING_REVIEW: '审核中',
  REJECTED: '未通过',
  DRAFT: '草稿',
  UNPUBLISHED: '未发布',
  OFFLINE: '已下线',
  ENABLED: '已启用',
  DISABLED: '已停用',
})
export const statusWord = (status) => (status ? (STATUS_WORDS[status] ?? status) : '待完善')

export const serviceWord = (serviceType) => (serviceType === 'COACHING' ? '练' : '陪')

const DAY_MS = 24 * 3600 * 1000
const EXPIRING_DAYS = 30
const DATE = /^(\d{4})-(\d{2})-(\d{2})/

// Milliseconds of a server time "yyyy-MM-dd HH:mm:ss" read as local time; NaN when unreadable.
export function timeOf(value) {
  const match = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?/.exec(String(value ?? ''))
  if (!match) return Number.NaN
  const [, y, mo, d, h = '0', mi = '0', s = '0'] = match
  return new Date(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s)).getTime()
}

// Calendar days from today to the end date, as a wall calendar counts them.
export function calendarDaysUntil(endTime, now) {
  const match = DATE.exec(String(endTime ?? ''))
  if (!match) return null
  const today = new Date(now)
  const end = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]))
  return Math.round((end - Date.UTC(today.getFullYear(), today.getMonth(), today.getDate())) / DAY_MS)
}

// The contract flags as the server sends them, or as its status and dates say.
export function contractFlags(contract, now) {
  const start = timeOf(contract.startTime)
  const end = timeOf(contract.endTime)
  const flag = (value, fallback) => (typeof value === 'boolean' ? value : fallback)
  const inTime = (Number.isNaN(start) || start <= now) && (Number.isNaN(end) || now <= end)
  const effective = flag(contract.effective, contract.status === 'ACTIVE' && inTime)
  const expired = flag(contract.expired, contract.status === 'EXPIRED' || (!Number.isNaN(end) && end < now))
  const expiring = flag(contract.expiring, effective && !Number.isNaN(end) && end - now <= EXPIRING_DAYS * DAY_MS)
  return { effective, expired, expiring }
}

// The contract the desk speaks of: an effective one (the latest ending), else the newest.
export function currentContract(contracts, now) {
  const list = contracts ?? []
  const effective = list.filter((item) => contractFlags(item, now).effective)
  if (effective.length) return [...effective].sort((a, b) => timeOf(b.endTime) - timeOf(a.endTime))[0]
  return list[0] ?? null
}

export function isOperating({ profile, contracts }, now) {
  return Boolean(profile) && profile.status !== 'DISABLED' && (contracts ?? []).some((item) => contractFlags(item, now).effective)
}

export function statusChip(desk, now) {
  const { profile } = desk
  if (profile?.status === 'DISABLED') return { label: '已停用', tone: 'danger' }
  if (!isOperating(desk, now)) return { label: '合同到期', tone: 'warning' }
  if (profile.orderFull) return { label: '已接满', tone: 'warning' }
  const status = acceptStatusOf(profile.acceptStatus)
  if (status === AcceptStatus.instant) return { label: '秒接单', tone: 'success' }
  if (status === AcceptStatus.busy) return { label: '忙碌中', tone: 'warning' }
  return { label: '可预约', tone: 'accent' }
}

export function contractLine(contract, now) {
  if (!contract) return ''
  if (contract.renewalPending) return '合同续约处理中'
  const { effective, expired, expiring } = contractFlags(contract, now)
  if (expired || !effective) return '合同已到期，经营功能暂停'
  if (expiring) {
    const days = calendarDaysUntil(contract.endTime, now)
    return days === null ? '合同即将到期' : `合同临期，剩余 ${Math.max(0, days)} 天`
  }
  return '合同有效'
}

export function deskSubtitle(desk, now) {
  if (desk.profile?.status === 'DISABLED') return '大神档案已被运营停用'
  const contract = currentContract(desk.contracts, now)
  if (isOperating(desk, now)) return contract ? contractLine(contract, now) : '管理店铺、套餐与服务授权'
  return contract && contractFlags(contract, now).expired ? '合同到期，经营功能暂停' : '暂无有效合同，经营功能暂停'
}

const KEPT_VIEWABLE = '现有档案、店铺和套餐仍可查看，编辑、保存及提交操作已关闭。'
export function readOnlyNotice(desk, now) {
  const { profile } = desk
  if (profile?.status === 'DISABLED') {
    if (profile.disableReason === 'QUALITY_VIOLATION')
      return `该大神档案因服务质量考核未达标已被清退，相关服务合同已终止，保证金将按规则进入观察期后退还。${KEPT_VIEWABLE}`
    if (profile.disableReason === 'CONTRACT_EXPIRED') return `服务合同已到期，大神档案已暂停。续约生效后将自动恢复。${KEPT_VIEWABLE}`
    return `该大神档案已被运营停用。${KEPT_VIEWABLE}`
  }
  if (!isOperating(desk, now)) return '合同到期，经营功能暂停。现有档案、店铺和套餐仍可查看，续约生效后恢复写操作。'
  return ''
}

// Whether a warning takes the rail's next-step line instead of the page's next step.
export function deskWarning(desk, now) {
  if (desk.profile?.status === 'DISABLED') return '大神档案已被运营停用'
  if (!isOperating(desk, now)) return deskSubtitle(desk, now)
  const contract = currentContract(desk.contracts, now)
  const line = contract ? contractLine(contract, now) : ''
  return line && line !== '合同有效' ? line : ''
}

export const CompletenessItem = Object.freeze({ publish: 'publish', cover: 'cover', media: 'media', skill: 'skill', tags: 'tags' })
const CHECKLIST = [
  [CompletenessItem.publish, '发布大神主页', (shop) => shop.status === 'PUBLISHED'],
  [CompletenessItem.cover, '换一张专属封面', (shop) => Boolean(shop.coverOssId) || Boolean(shop.coverAssetId && shop.coverAssetId !== 'default')],
  [CompletenessItem.media, '上传主页图片', (shop) => (shop.media ?? []).length > 0],
  [CompletenessItem.skill, '写游戏技能', (shop, profile) => Boolean(profile?.skillText?.trim())],
  [CompletenessItem.tags, '添加主页标签', (shop) => (shop.tags ?? []).length > 0],
]

// { items: [{ key, label, done }], done, percent, next: { key, label } | null, nextText }
export function pageCompleteness({ profile, shop }) {
  const items = CHECKLIST.map(([key, label, test]) => ({ key, label, done: Boolean(shop) && test(shop, profile) }))
  const done = items.filter((item) => item.done).length
  const percent = Math.round((done * 100) / items.length)
  const missing = items.find((item) => !item.done) ?? null
  const next = missing && { key: missing.key, label: missing.label }
  const nextText = !next
    ? ''
    : next.key === CompletenessItem.publish
      ? '下一步：发布大神主页，发布后才会出现在大神列表'
      : `下一步：${next.label} · 主页完整度 ${percent}%`
  return { items, done, percent, next, nextText }
}

// The market's rule, which the buyer's profile shows.
export { tagColour } from '../market/index.js'

export const packageLevelName = (item) => item.minVipLevelName || `VIP ${item.minVipLevel}`

// The four opening items: operating, deposits settled, a cover picture, a published shop.
const DEPOSIT_OK = new Set(['NOT_REQUIRED', 'SUFFICIENT'])
export function readiness(desk, now) {
  const effective = (desk.contracts ?? []).filter((item) => contractFlags(item, now).effective)
  const items = [
    isOperating(desk, now),
    effective.every((item) => !item.depositStatus || DEPOSIT_OK.has(item.depositStatus)),
    Boolean(desk.shop?.coverUrl),
    desk.shop?.status === 'PUBLISHED',
  ]
  return items.filter(Boolean).length
}

export const isActiveAuthorization = (item) => item?.status === 'ACTIVE'

// Packages counted as on sale: listed, not level-locked, and under an active direction (a
// suspended one sells nothing, whatever its packages say).
export function listedCount(packages, authorizations) {
  const active = new Set((authorizations ?? []).filter(isActiveAuthorization).map((item) => item.id))
  return (packages ?? []).filter((item) => item.listed && !item.vipLocked && active.has(item.authorizationId)).length
}

// A package's word in the overview: closed by the provider, else held by a direction that is
// not active (its status word), else on sale.
export function packageState(item, authorization) {
  if (item.closed) return { label: '已关闭', tone: 'muted' }
  if (!isActiveAuthorization(authorization)) return { label: statusWord(authorization?.status), tone: 'warning' }
  return { label: '已上架', tone: 'success' }
}

// ---- grace: the directions kept within both limits ----
const directionKey = (item) => `${item.gameId}:${item.serviceType}`

// The directions in list order as long as they fit both limits.
export function gracePreselection(directions, { targetMaxGames, targetMaxServicesPerGame }) {
  const kept = []
  const perGame = new Map()
  for (const item of directions) {
    const count = perGame.get(item.gameId) ?? 0
    if (count === 0 && perGame.size >= targetMaxGames) continue
    if (count >= targetMaxServicesPerGame) continue
    perGame.set(item.gameId, count + 1)
    kept.push(directionKey(item))
  }
  return kept
}

// The refusal of a kept set, or '' when it may be saved.
export function graceRefusal(keptKeys, directions, { targetMaxGames, targetMaxServicesPerGame }) {
  const kept = directions.filter((item) => keptKeys.includes(directionKey(item)))
  if (kept.length === 0) return '至少保留一个服务方向'
  const perGame = new Map()
  for (const item of kept) perGame.set(item.gameId, (perGame.get(item.gameId) ?? 0) + 1)
  if (perGame.size > targetMaxGames) return `最多保留 ${targetMaxGames} 个游戏`
  if ([...perGame.values()].some((count) => count > targetMaxServicesPerGame)) return `每个游戏最多保留 ${targetMaxServicesPerGame} 个服务`
  return ''
}
export { directionKey }

// ---- adding directions ----

/*
 * Where the add-directions view's verification request leads, from the wallet status (null
 * when it could not be read): the wallet while it is not offered or must be set up first,
 * else verification; an unread status stays put with its failure.
 */
export function verificationTarget(status, needsWalletSetup) {
  if (!status) return 'failed'
  return status.enabled !== true || needsWalletSetup(status) ? 'wallet' : 'kyc'
}
