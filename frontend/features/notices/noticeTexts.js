// What a business or interaction notice shows: domain label and colour, shortened order
// numbers, the action label, the time.
export const NOTICE_DOMAIN_TABS = Object.freeze([
  { key: '', label: '全部' },
  { key: 'HR', label: '人事与入驻' },
  { key: 'ORDER', label: '服务订单' },
  { key: 'REPORT', label: '举报处理' },
])

export const domainLabel = (domain) => (domain === 'HR' ? '大神入驻' : domain === 'REPORT' ? '举报处理' : '服务订单')
export const domainColor = (domain) => (domain === 'HR' ? '#8B5CF6' : domain === 'REPORT' ? '#F59E0B' : '#2F80ED')
// Which icon a card shows: HR, a dispute, or any other.
export const domainIcon = (notice) => (notice.domain === 'HR' ? 'hr' : notice.bizType.startsWith('DISPUTE') ? 'dispute' : 'other')

const SHORT_MAX = 10
const SHORT_TAIL = 6

// A number of at most 10 characters as it is; a longer one as "…" and its last 6.
export function shortNumber(value) {
  const number = String(value ?? '').trim()
  return number.length <= SHORT_MAX ? number : `…${number.slice(-SHORT_TAIL)}`
}

// `bizNo` may join several numbers with "·": each shortened on its own.
export function shownOrderNumber(bizNo) {
  return String(bizNo ?? '')
    .split('·')
    .map((part) => part.trim())
    .filter(Boolean)
    .map(shortNumber)
    .join(' · ')
}

// Order numbers in the text (two capital letters and 12 or more digits) shortened.
const LONG_ID = /\b[A-Z]{2}\d{12,}\b/g
export const shortenedContent = (content) => String(content ?? '').replace(LONG_ID, shortNumber)

export function actionLabel(notice) {
  if (notice.targetType.includes('CONTRACT')) return '查看合同'
  if (notice.bizType.startsWith('DISPUTE')) return '查看纠纷'
  if (notice.domain === 'HR') return '查看进度'
  if (notice.domain === 'REPORT') return '查看详情'
  if (notice.targetType.includes('ORDER')) return '查看订单'
  return '查看详情'
}

const two = (value) => String(value).padStart(2, '0')

// "<month>-<DD> <HH>:<mm>" in local time, of milliseconds or a Date; '' without a time.
export function noticeTime(time) {
  const ms = time instanceof Date ? time.getTime() : time
  if (typeof ms !== 'number' || !Number.isFinite(ms)) return ''
  const date = new Date(ms)
  return `${date.getMonth() + 1}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`
}

export const interactionLabel = (type) => (type === 'LIKE' ? '赞了你的动态' : '评论了你的动态')
