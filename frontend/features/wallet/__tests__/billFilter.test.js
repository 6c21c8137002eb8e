// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { billQuery, typeFilters } from '../billFilter.js'

describe('bill filter', () => {
  it.each([
    // now, time, beginTime
    [new Date(2027, 0, 15, 9, 30), 'month', '2027-01-01 00:00:00'],
    [new Date(2027, 0, 15, 9, 30), 'three_months', '2026-11-01 00:00:00'],
    [new Date(2027, 1, 28, 23, 59), 'three_months', '2026-12-01 00:00:00'],
    [new Date(2027, 11, 31, 23, 59), 'year', '2027-01-01 00:00:00'],
    [new Date(2027, 4, 31), 'three_months', '2027-03-01 00:00:00'],
  ])('%s %s', (now, time, beginTime) => {
    expect(billQuery({ time }, now)).toEqual({ beginTime })
  })

  it('turns the type into a direction or a category, and nothing for all', () => {
    expect(['all', 'income', 'expense', 'premium_id'].map((type) => billQuery({ type }))).toEqual([
      {},
      { direction: 'in' },
      { direction: 'out' },
      { category: 'premium_id' },
    ])
  })

  it('offers deposit and membership only to providers', () => {
    const values = (provider) => typeFilters({ provider }).map((item) => item.value)
    expect(values(false)).not.toContain('deposit')
    expect(values(true)).toEqual(expect.arrayContaining(['deposit', 'member']))
  })
})
