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
