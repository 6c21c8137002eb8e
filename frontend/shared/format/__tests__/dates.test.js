import { describe, expect, it } from 'vitest'
import { formatStaffDate } from '../dates.js'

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
