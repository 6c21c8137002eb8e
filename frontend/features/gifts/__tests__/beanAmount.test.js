// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { beanAmountParts } from '../beanAmount.js'

describe('bean amounts', () => {
  it.each([
    [123456789, true, { sign: '', text: '1.23亿', title: '123,456,789.00' }],
    [100000, true, { sign: '', text: '10.00万', title: '100,000.00' }],
    [99999.999, true, { sign: '', text: '100000.00', title: '' }],
    [199999.99, true, { sign: '', text: '19.99万', title: '199,999.99' }],
    [-250000, true, { sign: '-', text: '25.00万', title: '-250,000.00' }],
    [-12.5, false, { sign: '-', text: '12.50', title: '' }],
    [123456789, false, { sign: '', text: '123456789.00', title: '' }],
    [Number.NaN, false, { sign: '', text: '0.00', title: '' }],
    [-0.001, false, { sign: '', text: '0.00', title: '' }],
  ])('%f (compact %s)', (amount, compact, parts) => expect(beanAmountParts(amount, compact)).toEqual(parts))
})
