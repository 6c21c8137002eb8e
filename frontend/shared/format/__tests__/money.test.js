// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  centsToInputText,
  formatBeanCents,
  formatBeans,
  formatIncomeCents,
  formatCents,
  formatDeposit,
  formatIncome,
  formatPriceCents,
  parseCents,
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

describe('parseCents', () => {
  it.each([
    ['12.340', 1234],
    ['12.345', null],
    ['1e3', null],
    ['-0.5', -50],
    ['+7', 700],
    [' 0.01 ', 1],
    ['12.', 1200],
    ['-0', 0],
    ['90071992547409.91', Number.MAX_SAFE_INTEGER],
    ['90071992547409.92', null],
    ['-90071992547409.92', null],
    ['.5', null],
    ['1,000', null],
    ['', null],
    ['0x10', null],
    [12.5, null],
  ])('%j -> %j', (input, cents) => {
    expect(parseCents(input)).toBe(cents)
  })

  it('turns cents back into the text a field holds', () => {
    expect([1250, 1200, 1, 0, 123456789012].map(centsToInputText)).toEqual(['12.5', '12', '0.01', '0', '1234567890.12'])
  })
})

describe('amounts in cents', () => {
  it('signs yuan and beans as asked', () => {
    expect([-300, 0, 1250].map((cents) => formatIncomeCents(cents, { signed: true }))).toEqual(['-¥3.00', '¥0.00', '+¥12.50'])
    expect(formatIncomeCents(1250)).toBe('¥12.50')
    expect([formatBeanCents(10000), formatBeanCents(5, { signed: true }), formatBeanCents(-5, { signed: true })]).toEqual([
      '100.00 金豆',
      '+0.05 金豆',
      '-0.05 金豆',
    ])
  })

  it.each([
    // cents, price: whole yuan without decimals, else two
    [3000, '¥30'],
    [990, '¥9.90'],
    [1, '¥0.01'],
    [0, '¥0'],
    [100050, '¥1000.50'],
    [-250, '-¥2.50'],
    [Number.MAX_SAFE_INTEGER, '¥90071992547409.91'],
  ])('price of %i cents is %s', (cents, text) => {
    expect(formatPriceCents(cents)).toBe(text)
  })
})
