// Badges as the centre, its dialogs and the desk's wall read them: the catalogue entry,
// the user's owned record and applications (each field also in snake_case), the merge of
// the three with the service eligibility, the derived states, labels and colours.
import { asObject, bool, field, httpUrl, nullableInt, objects, serverTime, text } from '../../api/envelope.js'

export const LOST = new Set(['SUSPENDED', 'REVOKED', 'EXPIRED', 'DISABLED', 'INACTIVE'])
export const WAITING = new Set(['PENDING', 'APPLYING', 'REVIEWING', 'UNDER_REVIEW'])
export const IN_REVIEW = new Set([...WAITING, 'SUBMITTED'])
export const WORN_LIMIT = 3
export const AVATAR = 'avatar'
export const FALLBACK_COLOR = '#FF6B35'

export const Group = Object.freeze({ identity: 'identity', skill: 'skill', other: 'other' })
export const GROUPS = Object.freeze([
  { key: Group.identity, label: '身份认证' },
  { key: Group.skill, label: '能力荣誉' },
  { key: Group.other, label: '更多勋章' },
])
const GROUP_ORDER = { identity: 0, skill: 1, other: 2 }
const MODES = { AUTO: 'auto', MANUAL: 'manual', APPLY: 'apply', HYBRID: 'hybrid' }
const ACQUISITION = {
  auto: '满足平台规则后自动点亮，无需提交申请。',
  manual: '由平台根据认证或运营规则授予。',
  apply: '提交资料后，由平台审核并授予。',
  hybrid: '可提交资料申请，也可能在满足条件后自动点亮。',
}
const SERVICE_WORD = { COMPANION: '陪', COACHING: '练' }

const upper = (value) => text(value).toUpperCase()
const nonZeroId = (value) => {
  const id = text(value)
  return id === '0' ? '' : id
}
const DIGITS = /^[0-9]+$/

// Server times: all digits are seconds below 10^12, else milliseconds; texts without a
// zone are UTC+08:00. Answers milliseconds or null.
export function badgeTime(value) {
  if (value === null || value === undefined || value === '') return null
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null
    return value < 1e12 ? value * 1000 : value
  }
  const raw = text(value)
  if (DIGITS.test(raw)) return badgeTime(Number(raw))
  return serverTime(raw)
}

// A six-digit colour as it is, an eight-digit one read alpha first (alpha moved to the end).
export function badgeColor(value) {
  const raw = text(value).replace(/^#/, '')
  if (/^[0-9a-fA-F]{6}$/.test(raw)) return `#${raw}`
  if (/^[0-9a-fA-F]{8}$/.test(raw)) return `#${raw.slice(2)}${raw.slice(0, 2)}`
  return FALLBACK_COLOR
}

const rankCredentialsOf = (raw) =>
  objects(field(raw, 'rankCredentials'), (item) => ({
    gameId: text(field(item, 'gameId')),
    serviceType: upper(field(item, 'serviceType')),
    rankCode: text(field(item, 'rankCode')),
    rankLabel: text(field(item, 'rankLabel')),
  }))

export function badgeFrom(raw) {
  const groupType = upper(field(raw, 'groupType'))
  const schema = field(raw, 'applicationSchema') ?? field(raw, 'applicationSchemaJson') ?? null
  const max = nullableInt(field(raw, 'evidenceMaxCount'))
  const name = text(field(raw, 'badgeName')) || '未命名勋章'
  const shortName = text(field(raw, 'shortName'))
  return {
    id: text(raw.id),
    badgeCode: text(field(raw, 'badgeCode')).toLowerCase(),
    badgeName: name,
    shortName,
    displayName: shortName || name,
    group: groupType === 'IDENTITY' ? Group.identity : groupType === 'SKILL' ? Group.skill : Group.other,
    iconUrl: httpUrl(field(raw, 'iconUrl')),
    themeColor: badgeColor(field(raw, 'themeColor')),
    userSummary: text(field(raw, 'userSummary')),
    userDescription: text(field(raw, 'userDescription')),
    obtainDescription: text(field(raw, 'obtainDescription')),
    earnedMessage: text(field(raw, 'earnedMessage')),
    acquisitionMode: MODES[upper(field(raw, 'acquisitionMode'))] ?? '',
    requiresServiceType: upper(field(raw, 'requiresServiceType')),
    applicationEnabled: bool(field(raw, 'applicationEnabled')),
    applicationSchema: schema,
    evidenceMinCount: Math.max(0, nullableInt(field(raw, 'evidenceMinCount')) ?? 0),
    evidenceMaxCount: Math.max(0, max ?? 6),
    validityType: upper(field(raw, 'validityType')) || 'PERMANENT',
    validityDays: nullableInt(field(raw, 'validityDays')),
    fixedExpireTime: badgeTime(field(raw, 'fixedExpireTime')),
    sort: nullableInt(field(raw, 'sort')) ?? 0,
    // The user's state, filled by the merge.
    myStatus: '',
    userBadgeId: '',
    userBadgeVersion: null,
    obtainedTime: null,
    expireTime: null,
    worn: false,
    pendingApplicationId: '',
    pendingApplicationVersion: null,
    credentialLabel: text(field(raw, 'credentialLabel')),
    rankCredentials: rankCredentialsOf(raw),
    currentEvidenceOssIds: [],
    currentEvidenceUrls: [],
    serviceEligible: true,
    ineligibilityReason: '',
  }
}

// The catalogue entry nested under `badge`, overlaid by the record's own members.
function overlaid(raw) {
  const entry = asObject(raw.badge)
  if (!entry) return raw
  const merged = { ...entry, ...raw }
  if (!text(field(raw, 'badgeId'))) merged.badgeId = entry.id
  return merged
}

export function ownedBadgeFrom(own) {
  const raw = overlaid(own)
  const userBadgeId = nonZeroId(field(own, 'userBadgeId'))
  return {
    id: userBadgeId || nonZeroId(own.id),
    badgeId: text(field(raw, 'badgeId')) || (userBadgeId ? text(raw.id) : ''),
    version: nullableInt(raw.version),
    status: upper(raw.status),
    obtainedTime: badgeTime(field(raw, 'obtainedTime')),
    effectiveTime: badgeTime(field(raw, 'effectiveTime')),
    expireTime: badgeTime(field(raw, 'expireTime')),
    worn: bool(raw.worn),
    credentialLabel: text(field(raw, 'credentialLabel')),
    rankCredentials: rankCredentialsOf(raw),
  }
}

export function applicationFrom(own) {
  const raw = overlaid(own)
  const ids = Array.isArray(field(raw, 'evidenceOssIds')) ? field(raw, 'evidenceOssIds').map(text) : []
  const urls = Array.isArray(field(raw, 'evidenceUrls')) ? field(raw, 'evidenceUrls').map(httpUrl) : []
  return {
    id: text(field(own, 'applicationId') ?? own.id),
    applicationNo: text(field(raw, 'applicationNo')),
    badgeId: text(field(raw, 'badgeId')),
    badgeCode: text(field(raw, 'badgeCode')).toLowerCase(),
    badgeName: text(field(raw, 'badgeName')),
    status: upper(raw.status),
    version: nullableInt(raw.version),
    appliedTime: badgeTime(field(raw, 'appliedTime') ?? field(raw, 'createTime') ?? field(raw, 'createdTime')),
    reviewedTime: badgeTime(field(raw, 'reviewedTime')),
    rejectReason: text(field(raw, 'rejectReason')),
    // Only upload ids of digits reach a request; the pictures keep their positions.
    evidenceOssIds: ids.filter((id) => DIGITS.test(id)),
    evidenceUrls: urls.filter(Boolean),
    evidence: ids.map((ossId, i) => ({ ossId, url: urls[i] ?? '' })).filter((pair) => DIGITS.test(pair.ossId) && pair.ossId !== '0' && pair.url),
  }
}

// ---- eligibility ----

const PROFILE_REASONS = {
  DISABLED: '大神档案已被运营停用',
  SUSPENDED: '大神档案已暂停',
  PENDING: '大神档案尚在审核中',
  SUBMITTED: '大神档案尚在审核中',
  REVIEWING: '大神档案尚在审核中',
  PENDING_REVIEW: '大神档案尚在审核中',
  REJECTED: '大神入驻申请未通过',
}
const AUTH_REVIEW = new Set(['PENDING', 'SUBMITTED', 'REVIEWING', 'PENDING_REVIEW'])

// Why the provider record could not be read, as the centre explains it.
export const providerFailureReason = (error) => (text(error?.message).includes('档案不存在') ? '尚未入驻大神服务' : '暂时无法核验服务资格，请稍后重试')

// `provider`: { record: { status, authorizations: [{ serviceType, status }] } | null, reason }.
export function serviceEligibility(serviceType, provider) {
  if (!serviceType) return { eligible: true, reason: '' }
  const record = provider?.record
  if (!record) return { eligible: false, reason: provider?.reason || '尚未入驻大神服务' }
  const status = upper(record.status)
  if (status !== 'ACTIVE') return { eligible: false, reason: status ? (PROFILE_REASONS[status] ?? '大神档案尚未启用') : '尚未入驻大神服务' }
  const states = record.authorizations.filter((item) => item.serviceType === serviceType).map((item) => item.status)
  if (states.includes('ACTIVE')) return { eligible: true, reason: '' }
  const word = SERVICE_WORD[serviceType] ?? serviceType
  if (states.includes('SUSPENDED')) return { eligible: false, reason: `${word}服务授权已暂停` }
  if (states.includes('REVOKED')) return { eligible: false, reason: `${word}服务授权已撤销` }
  if (states.some((state) => AUTH_REVIEW.has(state))) return { eligible: false, reason: `${word}服务授权尚在审核中` }
  return { eligible: false, reason: `尚未获得${word}服务授权` }
}

// ---- merge ----

export const isActiveNow = (record, now) =>
  record.status === 'ACTIVE' && (record.effectiveTime === null || record.effectiveTime <= now) && (record.expireTime === null || record.expireTime > now)

// "EARNED" while active now, "EXPIRED" when active by status only, else the record's status.
export const ownedStatus = (record, now) => (isActiveNow(record, now) ? 'EARNED' : record.status === 'ACTIVE' ? 'EXPIRED' : record.status)

const byGroupThenSort = (a, b) => GROUP_ORDER[a.group] - GROUP_ORDER[b.group] || a.sort - b.sort

export function mergeCenter({ catalogue, owned, applications, provider, now }) {
  const ownedByBadge = new Map(owned.filter((record) => record.badgeId).map((record) => [record.badgeId, record]))
  const pendingByBadge = new Map()
  const approvedByBadge = new Map()
  for (const application of applications) {
    if (IN_REVIEW.has(application.status)) pendingByBadge.set(application.badgeId, application)
    if (application.status === 'APPROVED' && !approvedByBadge.has(application.badgeId)) approvedByBadge.set(application.badgeId, application)
  }
  const items = catalogue.map((entry) => {
    const item = { ...entry }
    const record = ownedByBadge.get(entry.id)
    const pending = pendingByBadge.get(entry.id)
    const approved = approvedByBadge.get(entry.id)
    if (record) {
      const active = isActiveNow(record, now)
      Object.assign(item, {
        myStatus: ownedStatus(record, now),
        worn: active && record.worn,
        userBadgeId: record.id,
        userBadgeVersion: record.version,
        obtainedTime: record.obtainedTime,
        expireTime: record.expireTime,
        credentialLabel: record.credentialLabel || entry.credentialLabel,
        rankCredentials: record.rankCredentials.length ? record.rankCredentials : entry.rankCredentials,
      })
    } else if (pending) {
      item.myStatus = 'PENDING'
    }
    if (pending) Object.assign(item, { pendingApplicationId: pending.id, pendingApplicationVersion: pending.version })
    if (approved)
      Object.assign(item, {
        currentEvidenceOssIds: approved.evidence.map((pair) => pair.ossId),
        currentEvidenceUrls: approved.evidence.map((pair) => pair.url),
      })
    const { eligible, reason } = serviceEligibility(entry.requiresServiceType, provider)
    return Object.assign(item, { serviceEligible: eligible, ineligibilityReason: reason })
  })
  return items.sort(byGroupThenSort)
}

// ---- derived states ----

export const isAvatar = (item) => item.badgeCode === AVATAR
export const isOwned = (item) => Boolean(item.userBadgeId) && !LOST.has(upper(item.myStatus)) && !WAITING.has(upper(item.myStatus))
export const isPending = (item) => Boolean(item.pendingApplicationId)
export const isWearable = (item) => isOwned(item) && !isAvatar(item)
export const isWorn = (item) => isWearable(item) && item.worn === true
export function canApply(item) {
  if (!(isAvatar(item) || !isOwned(item)) || isPending(item)) return false
  if (item.requiresServiceType && (LOST.has(upper(item.myStatus)) || !item.serviceEligible)) return false
  return item.applicationEnabled && (item.acquisitionMode === 'apply' || item.acquisitionMode === 'hybrid')
}

export function badgeLabel(item) {
  if (isWorn(item)) return { text: '已佩戴', tone: 'accent' }
  if (isOwned(item)) return { text: '已获得', tone: 'success' }
  if (isPending(item)) return { text: '审核中', tone: 'warning' }
  if (item.acquisitionMode === 'auto') return { text: '自动点亮', tone: 'muted' }
  if (item.acquisitionMode === 'manual') return { text: '平台授予', tone: 'muted' }
  if ((item.acquisitionMode === 'apply' || item.acquisitionMode === 'hybrid') && canApply(item)) return { text: '可申请', tone: 'accent' }
  return { text: '暂不可得', tone: 'muted' }
}

export const acquisitionText = (mode) => ACQUISITION[mode] ?? '以平台最新规则为准。'

export function serviceRestrictionText(type) {
  if (type === 'COACHING') return '仅限「练」'
  if (type === 'COMPANION') return '仅限「陪」'
  return type || '不限服务类型'
}

export function validityText(item, formatDate) {
  const type = item.validityType
  if (type === 'PERMANENT' || type === 'FOREVER') return '永久有效'
  if ((type === 'DAYS' || type === 'FIXED_DAYS') && item.validityDays) return `获得后 ${item.validityDays} 天`
  if ((type === 'FIXED' || type === 'FIXED_TIME') && item.fixedExpireTime !== null) return `至 ${formatDate(item.fixedExpireTime)}`
  if (!item.validityDays) return '以平台规则为准'
  return `${item.validityDays} 天`
}

export function applicationStatusLabel(status) {
  const value = upper(status)
  if (IN_REVIEW.has(value)) return { text: '审核中', tone: 'warning' }
  if (value === 'APPROVED') return { text: '已通过', tone: 'success' }
  if (value === 'REJECTED') return { text: '未通过', tone: 'danger' }
  if (value === 'CANCELLED' || value === 'CANCELED') return { text: '已取消', tone: 'muted' }
  return { text: text(status) || '处理中', tone: 'muted' }
}

export const serviceWord = (type) => SERVICE_WORD[upper(type)] ?? ''

// ---- the desk's wall and the certified photos ----

// Earned: an owned record neither lost nor waiting; pending: not earned, an application in
// review. Service-bound badges only for an active profile with that service active.
export function badgeWallItems({ catalogue, owned, applications, provider, now }) {
  const ownedByBadge = new Map(owned.filter((record) => record.badgeId).map((record) => [record.badgeId, record]))
  const reviewing = new Set(applications.filter((item) => IN_REVIEW.has(item.status)).map((item) => item.badgeId))
  const serves = (type) =>
    upper(provider?.status) === 'ACTIVE' && (provider?.authorizations ?? []).some((item) => item.serviceType === type && item.status === 'ACTIVE')
  return catalogue
    .filter((entry) => !entry.requiresServiceType || serves(entry.requiresServiceType))
    .map((entry) => {
      const record = ownedByBadge.get(entry.id)
      const state = record ? ownedStatus(record, now) : ''
      const earned = Boolean(record) && !LOST.has(state) && !WAITING.has(state)
      return {
        id: entry.id,
        badgeCode: entry.badgeCode,
        name: entry.shortName || entry.badgeName || '未命名勋章',
        iconUrl: entry.iconUrl,
        themeColor: entry.themeColor,
        summary: entry.userSummary || entry.userDescription,
        earned,
        pending: !earned && reviewing.has(entry.id),
        sort: entry.sort,
      }
    })
    .sort((a, b) => Number(b.earned) - Number(a.earned) || a.sort - b.sort)
}

// The approved "avatar" applications' pictures: { ossId, url } by position.
export const certifiedAvatarImages = (applications) =>
  applications.filter((item) => item.badgeCode === AVATAR && item.status === 'APPROVED').flatMap((item) => item.evidence)
