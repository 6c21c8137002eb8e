// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { formatRecentTime, formatStaffDate } from '../dates.js'

describe('staff dates', () => {
  it.each([
    [null, false, '—'],
    [undefined, false, '—'],
    ['', false, '—'],
    ['not a date', false, '—'],
    [new Date(2024, 0, 5, 9, 7), false, '2024-01-05 09:07'],
    [new Date(2024, 0, 5, 9, 7), true, '2024-01-05'],
    [new Date(2024, 10, 25, 23, 59).getTime(), false, '2024-11-25 23:59'],
  ])('%j (date only: %s) shows as %s', (value, dateOnly, expected) => {
    expect(formatStaffDate(value, dateOnly)).toBe(expected)
  })

  it('reads a text as a server time of UTC+08:00', () => {
    const local = new Date(Date.UTC(2024, 4, 1, 2, 0))
    const expected = `${local.getFullYear()}-${String(local.getMonth() + 1).padStart(2, '0')}-${String(local.getDate()).padStart(2, '0')} ${String(local.getHours()).padStart(2, '0')}:00`
    expect(formatStaffDate('2024-05-01 10:00:00')).toBe(expected)
  })
})

describe('recent times in lists', () => {
  const now = new Date(2026, 2, 1, 0, 30).getTime()
  it.each([
    [new Date(2026, 2, 1, 0, 0), '今天 00:00'],
    [new Date(2026, 2, 1, 23, 59), '今天 23:59'],
    [new Date(2026, 1, 28, 23, 59), '昨天 23:59'],
    [new Date(2026, 1, 28, 0, 0), '昨天 00:00'],
    [new Date(2026, 1, 27, 23, 59), '02-27 23:59'],
    [new Date(2026, 0, 1, 8, 5), '01-01 08:05'],
    [new Date(2026, 2, 2, 9, 0), '03-02 09:00'],
    [new Date(2025, 11, 31, 23, 0), '2025-12-31 23:00'],
    [null, ''],
    ['not a date', ''],
  ])('%j shows as %s', (value, expected) => {
    expect(formatRecentTime(value instanceof Date ? value.getTime() : value, now)).toBe(expected)
  })
})
