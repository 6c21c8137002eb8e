// The bill list's filters and the query they become.

export const TIME_FILTERS = Object.freeze([
  { value: 'all', label: '全部时间' },
  { value: 'month', label: '本月' },
  { value: 'three_months', label: '近三个月' },
  { value: 'year', label: '今年' },
])

const CATEGORY_FILTERS = [
  { value: 'recharge', label: '充值' },
  { value: 'withdraw', label: '提现' },
  { value: 'service_order', label: '服务订单' },
  { value: 'deposit', label: '保证金', providersOnly: true },
  { value: 'member', label: '权益', providersOnly: true },
  { value: 'premium_id', label: '靓号' },
  { value: 'gift_send', label: '送礼' },
  { value: 'gift_receive', label: '收礼' },
]

export function typeFilters({ provider = false } = {}) {
  return [
    { value: 'all', label: '全部类型' },
    { value: 'income', label: '全部收入' },
    { value: 'expense', label: '全部支出' },
    ...CATEGORY_FILTERS.filter((item) => provider || !item.providersOnly).map(({ value, label }) => ({ value, label })),
  ]
}

const two = (value) => String(value).padStart(2, '0')

// Local "YYYY-MM-DD HH:mm:ss".
export function localDateTimeText(date) {
  const day = [date.getFullYear(), two(date.getMonth() + 1), two(date.getDate())].join('-')
  return `${day} ${[two(date.getHours()), two(date.getMinutes()), two(date.getSeconds())].join(':')}`
}

const MONTHS_BACK = { month: 0, three_months: 2 }

export function beginTimeOf(time, now = new Date()) {
  if (time === 'year') return localDateTimeText(new Date(now.getFullYear(), 0, 1))
  if (!Object.hasOwn(MONTHS_BACK, time)) return null
  // The Date constructor carries a negative month into the year before.
  return localDateTimeText(new Date(now.getFullYear(), now.getMonth() - MONTHS_BACK[time], 1))
}

export function billQuery({ time = 'all', type = 'all' } = {}, now = new Date()) {
  const query = {}
  const beginTime = beginTimeOf(time, now)
  if (beginTime) query.beginTime = beginTime
  if (type === 'income') query.direction = 'in'
  else if (type === 'expense') query.direction = 'out'
  else if (type && type !== 'all') query.category = type
  return query
}
