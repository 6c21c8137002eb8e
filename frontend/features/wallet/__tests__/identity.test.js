// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { idCheckCharacter, isValidIdNumber, isValidRealName } from '../identity.js'

// A synthetic number: region, birth date and sequence, completed with its check character.
const synthetic = (body17) => body17 + idCheckCharacter(body17)

describe('resident identity numbers', () => {
  it.each([
    ['a synthetic number', synthetic('11010519491231002'), true],
    ['a check character x in lower case', '11010519491231002x', true],
    ['a leap day', synthetic('44030420000229123'), true],
    ['the earliest year', synthetic('11010518000101123'), true],
    ['31 February', synthetic('11010520010231123'), false],
    ['29 February outside a leap year', synthetic('11010519000229123'), false],
    ['month 13', synthetic('11010520011301123'), false],
    ['a year before 1800', synthetic('11010517991231123'), false],
    ['sequence 000', synthetic('11010519900101000'), false],
    ['17 digits', '11010519491231002', false],
    ['a letter inside', `1101051949123100${'A'}X`, false],
  ])('%s', (_, number, valid) => {
    expect(isValidIdNumber(number)).toBe(valid)
  })

  it('refuses a wrong check character', () => {
    const good = synthetic('11010519491231002')
    const wrong = good.slice(0, 17) + (good[17] === '1' ? '2' : '1')
    expect([isValidIdNumber(good), isValidIdNumber(wrong)]).toEqual([true, false])
  })

  it('computes the ISO 7064 MOD 11-2 check character', () => {
    // 11010519491231002X is the standard's worked example.
    expect(idCheckCharacter('11010519491231002')).toBe('X')
  })
})

describe('real names', () => {
  it.each([
    ['张三', true],
    ['阿依古丽·买买提', true],
    ['John•Smith', true],
    ['李', false],
    ['张 三', false],
    ['张三1', false],
    ['王'.repeat(33), false],
  ])('%s', (name, valid) => {
    expect(isValidRealName(name)).toBe(valid)
  })
})
