import { describe, expect, it } from 'vitest'
import {
  formatBeans,
  formatCents,
  formatDeposit,
  formatIncome,
  formatStaffDate,
  serviceTypeColor,
  serviceTypeLabel,
  serviceTypeTag,
  toCents,
} from '../money.js'

describe('money formats', () => {
  it.each([
    // amount, beans, income, deposit
    [12.5, '12.50 金豆', '¥12.50', '¥12.50'],
    [-3, '-3.00 金豆', '¥-3.00', '-¥3.00'],
    [3, '3.00 金豆', '¥3.00', '¥3.00'],
    [0, '0.00 金豆', '¥0.00', '¥0.00'],
    [-0, '0.00 金豆', '¥0.00', '¥0.00'],
    [1.005, '1.01 金豆', '¥1.01', '¥1.01'],
    [0.1 + 0.2, '0.30 金豆', '¥0.30', '¥0.30'],
    [2.675, '2.68 金豆', '¥2.68', '¥2.68'],
    [-2.675, '-2.68 金豆', '¥-2.68', '-¥2.68'],
    [-0.004, '0.00 金豆', '¥0.00', '¥0.00'],
    [1e21, '1000000000000000000000.00 金豆', '¥1000000000000000000000.00', '¥1000000000000000000000.00'],
    [1.5e-7, '0.00 金豆', '¥0.00', '¥0.00'],
    ['88.888', '88.89 金豆', '¥88.89', '¥88.89'],
    [' 7 ', '7.00 金豆', '¥7.00', '¥7.00'],
    [Number.NaN, '0.00 金豆', '¥0.00', '¥0.00'],
    [Number.POSITIVE_INFINITY, '0.00 金豆', '¥0.00', '¥0.00'],
    [null, '0.00 金豆', '¥0.00', '¥0.00'],
    ['abc', '0.00 金豆', '¥0.00', '¥0.00'],
    ['', '0.00 金豆', '¥0.00', '¥0.00'],
    ['1e999999999', '0.00 金豆', '¥0.00', '¥0.00'],
    ['-1e-999999999', '0.00 金豆', '¥0.00', '¥0.00'],
    [`1e${'9'.repeat(400)}`, '0.00 金豆', '¥0.00', '¥0.00'],
    ['1.5e30', '1500000000000000000000000000000.00 金豆', '¥1500000000000000000000000000000.00', '¥1500000000000000000000000000000.00'],
    ['12e-30', '0.00 金豆', '¥0.00', '¥0.00'],
  ])('%j shows as %s, %s, %s', (amount, beans, income, deposit) => {
    expect(formatBeans(amount)).toBe(beans)
    expect(formatIncome(amount)).toBe(income)
    expect(formatDeposit(amount)).toBe(deposit)
  })

  it('counts in whole cents', () => {
    expect([toCents(19.99), toCents('0.015'), toCents(-0.015), toCents('x')]).toEqual([1999, 2, -2, 0])
    expect([formatCents(1999), formatCents(-5), formatCents(12345678901234567890n)]).toEqual(['19.99', '-0.05', '123456789012345678.90'])
  })
})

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

describe('service types', () => {
  it.each([
    ['COMPANION', '陪', '#EC4899'],
    [' companion ', '陪', '#EC4899'],
    ['COACHING', '练', '#FF6B35'],
    ['coaching', '练', '#FF6B35'],
    ['', '练', '#FF6B35'],
    [null, '练', '#FF6B35'],
    ['OTHER', '练', '#FF6B35'],
  ])('%j is %s in %s', (type, label, color) => {
    expect(serviceTypeLabel(type)).toBe(label)
    expect(serviceTypeTag(type)).toBe(label)
    expect(serviceTypeColor(type)).toBe(color)
  })
})
