// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { sanitizeAmountText, useAmountInput } from '../useAmountInput.js'

describe('useAmountInput', () => {
  it.each([
    ['12a.3b4', '12.34'],
    ['1.2.3', '1.23'],
    ['1234567890123', '123456789'],
    ['1234567890.999', '123456789.99'],
    ['¥ 88', '88'],
    ['.5', '.5'],
  ])('keeps %j as %j', (raw, kept) => {
    expect(sanitizeAmountText(raw)).toBe(kept)
  })

  it('reads the field as whole cents and writes cents back as text', () => {
    const amount = useAmountInput()
    const target = { value: '100.5x' }
    amount.onInput({ target })
    expect(target.value).toBe('100.5')
    expect(amount.cents.value).toBe(10050)
    amount.setCents(99)
    expect(amount.text.value).toBe('0.99')
    amount.onInput({ target: { value: '.' } })
    expect(amount.cents.value).toBeNull()
  })
})
