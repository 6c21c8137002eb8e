// Dates as the business views show them.
import { serverTime } from '../../api/envelope.js'

const two = (value) => String(value).padStart(2, '0')

export function formatStaffDate(date, dateOnly = false) {
  if (date === null || date === undefined || date === '') return '—'
  // Texts are server times: without a zone they are UTC+08:00.
  const ms = date instanceof Date ? date.getTime() : typeof date === 'string' ? serverTime(date) : typeof date === 'number' ? date : NaN
  if (ms === null || !Number.isFinite(ms)) return '—'
  const value = new Date(ms)
  const day = `${value.getFullYear()}-${two(value.getMonth() + 1)}-${two(value.getDate())}`
  return dateOnly ? day : `${day} ${two(value.getHours())}:${two(value.getMinutes())}`
}

const toMs = (date) => (date instanceof Date ? date.getTime() : typeof date === 'string' ? (serverTime(date) ?? NaN) : typeof date === 'number' ? date : NaN)

// A list's time: "今天 09:05", "昨天 23:10", "03-01 10:00" within the year, else
// "2025-12-31 08:00" (local time); '' without a time.
export function formatRecentTime(date, now = Date.now()) {
  const ms = toMs(date)
  if (!Number.isFinite(ms)) return ''
  const value = new Date(ms)
  const clock = `${two(value.getHours())}:${two(value.getMinutes())}`
  const today = new Date(now)
  const dayStart = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime()
  const yesterdayStart = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1).getTime()
  const nextDayStart = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1).getTime()
  if (ms >= dayStart && ms < nextDayStart) return `今天 ${clock}`
  if (ms >= yesterdayStart && ms < dayStart) return `昨天 ${clock}`
  const monthDay = `${two(value.getMonth() + 1)}-${two(value.getDate())}`
  return value.getFullYear() === today.getFullYear() ? `${monthDay} ${clock}` : `${value.getFullYear()}-${monthDay} ${clock}`
}
