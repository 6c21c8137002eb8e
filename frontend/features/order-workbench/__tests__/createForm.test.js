// @vitest-environment node
// Recording an order: the custom amount as typed and its range in cents, each step's check,
// the found buyer dropped when the account changes, and "cs-" request ids.
import { describe, expect, it } from 'vitest'
import {
  amountRange,
  buyerStepError,
  csRequestId,
  customAmountError,
  customAmountText,
  emptyCreateForm,
  sentAmount,
  serviceStepError,
  withBuyerAccount,
} from '../createForm.js'

const range = amountRange({ customMinAmount: '1.00', customMaxAmount: '50000.00' })

describe('the custom amount', () => {
  it.each([
    ['12.345', '12.34'],
    ['1a2.3.4', '12.34'],
    ['123456789', '1234567'],
    ['12345678.9', '1234567.9'],
    ['.5', '.5'],
    ['¥ 88', '88'],
  ])('types %s as %s', (raw, typed) => {
    expect(customAmountText(raw)).toBe(typed)
  })

  it.each([
    ['', '请填写订单金额'],
    ['0', '请填写订单金额'],
    ['0.00', '请填写订单金额'],
    ['0.99', '订单金额需在 ¥1.00 ~ ¥50000.00 之间'],
    ['1', ''],
    ['1.', ''],
    ['50000', ''],
    ['50000.01', '订单金额需在 ¥1.00 ~ ¥50000.00 之间'],
    // 0.1 + 0.2 style sums are not involved: the text is read as whole cents.
    ['19.99', ''],
  ])('checks %s against the range', (typed, error) => {
    expect(customAmountError(typed, range)).toBe(error)
  })

  it('checks only the side of the range the server gave', () => {
    expect(customAmountError('999999', amountRange({ customMinAmount: null, customMaxAmount: null }))).toBe('')
    expect(customAmountError('0.5', amountRange({ customMinAmount: '1', customMaxAmount: null }))).toBe('订单金额需在 ¥1.00 起 之间')
  })

  it('sends the amount as typed, without a dangling point', () => {
    expect(sentAmount(customAmountText('12.345'))).toBe('12.34')
    expect(sentAmount('12.')).toBe('12')
  })
})

describe('the steps', () => {
  const form = (fields) => ({ ...emptyCreateForm(), ...fields })
  it.each([
    [{}, [], '请先选择游戏'],
    [{ gameId: '1' }, [{ id: '11' }], '请选择区服'],
    [{ gameId: '3' }, [], '请选择服务套餐'],
    [{ gameId: '3', packageTemplateId: '311000' }, [], ''],
    [{ gameId: '3', custom: true, customTitle: ' ' }, [], '请填写订单标题'],
    [{ gameId: '3', custom: true, customTitle: '双排', customAmount: '' }, [], '请填写订单金额'],
    [{ gameId: '3', custom: true, customTitle: '双排', customAmount: '0.5' }, [], '订单金额需在 ¥1.00 ~ ¥50000.00 之间'],
    [{ gameId: '3', custom: true, customTitle: '双排', customAmount: '88' }, [], ''],
  ])('step one with %o', (fields, zones, error) => {
    expect(serviceStepError(form(fields), { zones, range })).toBe(error)
  })

  it.each([
    [{}, '请填写第三方订单号'],
    [{ externalOrderNo: 'TB-1' }, '请填写买家标识'],
    [{ externalOrderNo: 'TB-1', externalBuyerRef: '尾号 1234' }, ''],
    [{ externalOrderNo: 'TB-1', registered: true }, '请填写买家账号'],
    [{ externalOrderNo: 'TB-1', registered: true, buyerAccount: 'demo' }, '请先查询并确认买家账号'],
    [{ externalOrderNo: 'TB-1', registered: true, buyerAccount: 'demo', buyer: { userId: '1' } }, ''],
  ])('step two with %o', (fields, error) => {
    expect(buyerStepError(form(fields))).toBe(error)
  })

  it('drops the found buyer when the account changes, and keeps it when it does not', () => {
    const found = form({ externalOrderNo: 'TB-1', registered: true, buyerAccount: 'demo', buyer: { userId: '1' } })
    expect(withBuyerAccount(found, 'demo')).toBe(found)
    const changed = withBuyerAccount(found, 'demo2')
    expect([changed.buyerAccount, changed.buyer]).toEqual(['demo2', null])
    expect(buyerStepError(changed)).toBe('请先查询并确认买家账号')
  })
})

describe('request ids', () => {
  it.each([
    [{ timeOrigin: 1765000000000.5, now: () => 1234.5678 }, 'cs-1765000001235067'],
    [{ timeOrigin: 1765000000000, now: () => 0 }, 'cs-1765000000000000'],
  ])('makes whole microseconds since the epoch', (clock, expected) => {
    expect(csRequestId(clock)).toBe(expected)
  })

  it('makes a new id as time passes', () => {
    let elapsed = 10
    const clock = { timeOrigin: 1765000000000, now: () => elapsed }
    const first = csRequestId(clock)
    elapsed += 0.001
    expect(csRequestId(clock)).not.toBe(first)
  })
})
