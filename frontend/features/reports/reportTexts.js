// The words of reports and penalties: report states and results, durations, the ban
// detail read from a ban notice or a blackroom record, and the blackroom's lines.
import { serverTime, text } from '../../api/envelope.js'

export const COMMUNITY_REASON_PREFIX = '社区功能限制：'
export const ACCOUNT_BAN_RESTRICTIONS = Object.freeze(['登录', '大神主页展示', '接单'])
export const DEFAULT_BAN_REASON = '违反平台规范'

const STATUS_META = {
  APPROVED: { label: '已核实', tone: 'success' },
  REJECTED: { label: '未核实', tone: 'warning' },
  CLOSED: { label: '已关闭', tone: 'closed' },
}

export const reportStatusMeta = (status) => ({ ...(STATUS_META[text(status)] ?? { label: '待审核', tone: 'pending' }) })

export function reportResultTitle(status) {
  if (status === 'PENDING') return '平台审核中'
  if (status === 'APPROVED') return '举报已核实'
  return '举报未核实'
}

export function durationText(code) {
  const value = text(code)
  if (value === 'forever') return '永久'
  if (value.endsWith('d')) return `${value.slice(0, -1)} 天`
  return value || '--'
}

export function reportPenaltyText(report) {
  if (report?.resultAction === 'WARN') return '处理结果：平台警告'
  if (report?.resultAction !== 'BAN') return '处理结果：已记录'
  return `处理结果：封禁${durationText(report.banDurationCode)}`
}

export function moderationCopy(scope) {
  const account = scope === 'ACCOUNT'
  return {
    scopeLabel: account ? '账号封禁' : '社区功能限制',
    reasonLabel: account ? '封禁理由' : '限制理由',
    startLabel: account ? '封禁时间' : '限制时间',
    durationLabel: account ? '封禁期限' : '限制期限',
  }
}

// The ban detail of a ban notice's extra fields, or null when it names neither a scope
// nor a reason. Its start time is a server time (UTC+08:00); its expiry is epoch
// milliseconds given as text.
export function banDetailFromExtra(extra) {
  const scope = text(extra?.scope).toUpperCase()
  const reason = text(extra?.reason)
  if (!scope && !reason) return null
  const restricted = []
  if (text(extra?.banPost) === '1') restricted.push('发布动态')
  if (text(extra?.banLike) === '1') restricted.push('点赞')
  if (text(extra?.banComment) === '1') restricted.push('评论')
  const expiry = text(extra?.expireTime)
  const expireTime = /^\d+$/.test(expiry) ? Number(expiry) : null
  return {
    scope: scope === 'COMMUNITY' ? 'COMMUNITY' : 'ACCOUNT',
    reason: reason || DEFAULT_BAN_REASON,
    restricted,
    duration: text(extra?.duration),
    startTime: serverTime(text(extra?.startTime)),
    expireTime,
    unbanned: false,
  }
}

export function banDetailFromBlackroom(record) {
  return {
    scope: record.scope,
    reason: text(record.reasonLabel) || DEFAULT_BAN_REASON,
    restricted: [],
    duration: text(record.banDurationCode),
    startTime: record.banStartTime ?? null,
    expireTime: record.banExpireTime ?? null,
    unbanned: record.displayStatus === 'EXPIRED',
  }
}

export const banRestrictedLabels = (detail) => (detail?.scope === 'ACCOUNT' ? [...ACCOUNT_BAN_RESTRICTIONS] : [...(detail?.restricted ?? [])])

const two = (value) => String(value).padStart(2, '0')

// Year-month-day hours:minutes in local time, "--" without a time.
export function formatBanTime(ms) {
  if (typeof ms !== 'number' || !Number.isFinite(ms)) return '--'
  const date = new Date(ms)
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`
}

export function banDurationWithExpiry(detail, format = formatBanTime) {
  const duration = durationText(detail?.duration)
  if (text(detail?.duration) === 'forever') return `${duration}（不会自动解除）`
  if (typeof detail?.expireTime === 'number') return `${duration} · 至 ${format(detail.expireTime)}`
  return duration
}

export function banStatusText(detail, now = Date.now()) {
  if (detail?.unbanned) return '已解除'
  if (text(detail?.duration) === 'forever') return '永久限制（不会自动解除）'
  if (typeof detail?.expireTime === 'number' && detail.expireTime <= now) return '已到期（即将自动解除）'
  return '限制中（到期自动解除）'
}

export function blackroomRestrictedLabel(record) {
  if (record.scope === 'ACCOUNT') return ACCOUNT_BAN_RESTRICTIONS.join('、')
  const label = text(record.reasonLabel)
  return (label.startsWith(COMMUNITY_REASON_PREFIX) ? label.slice(COMMUNITY_REASON_PREFIX.length) : label).trim()
}

export const blackroomTickerText = (record) =>
  `${record.maskedUsername} 因${record.reasonLabel}被${record.scope === 'ACCOUNT' ? '封禁账号' : '限制社区功能'} ${durationText(record.banDurationCode)}`

export const blackroomReason = (record) => text(record.reasonDetail) || text(record.reasonLabel) || DEFAULT_BAN_REASON
