// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { useSmsCountdown } from '../../composables/useSmsCountdown.js'
import {
  MOBILE_PHONE_PATTERN,
  boundPhoneMask,
  boundPhoneMaskOrLabel,
  digitsOnly,
  maskPhone,
  phoneBindingLabel,
  phoneOfUser,
  smsButtonLabel,
  spacedPhoneMask,
} from '../phone.js'

describe('phone rules', () => {
  it('masks and labels a phone by its trimmed length', () => {
    // value -> [phoneBindingLabel, boundPhoneMask, boundPhoneMaskOrLabel, spacedPhoneMask]
    const table = [
      ['', ['未绑定', '已绑定', '已绑定手机号', '未绑定']],
      ['   ', ['未绑定', '已绑定', '已绑定手机号', '未绑定']],
      [null, ['未绑定', '已绑定', '已绑定手机号', '未绑定']],
      ['138', ['已绑定', '已绑定', '已绑定手机号', '138']],
      ['123456', ['已绑定', '已绑定', '已绑定手机号', '123456']],
      ['1234567', ['123****4567', '123****4567', '123****4567', '123 **** 4567']],
      [' 13800000001 ', ['138****0001', '138****0001', '138****0001', '138 **** 0001']],
    ]
    for (const [value, expected] of table) {
      expect([phoneBindingLabel(value), boundPhoneMask(value), boundPhoneMaskOrLabel(value), spacedPhoneMask(value)], String(value)).toEqual(expected)
    }
    expect(maskPhone('13800000001')).toBe('138****0001')
  })

  it('knows a mobile number by its first two digits', () => {
    for (const [value, valid] of [
      ['13800000001', true],
      ['19912345678', true],
      ['12800000001', false],
      ['23800000001', false],
      ['1380000000', false],
      ['138000000012', false],
      ['1380000000a', false],
    ]) {
      expect(MOBILE_PHONE_PATTERN.test(value), value).toBe(valid)
    }
  })

  it("reads the phone of a user record, and keeps a code's digits", () => {
    expect(phoneOfUser({ phonenumber: ' ', phoneNumber: '13800000002', mobile: '13800000003' })).toBe('13800000002')
    expect(phoneOfUser({ mobile: 13800000003 })).toBe('13800000003')
    expect(phoneOfUser({ phone: { number: '1' } })).toBe('')
    expect(phoneOfUser(null)).toBe('')
    expect(digitsOnly('a1b2c3d4e5f6g7h8i9', 6)).toBe('123456')
    expect(digitsOnly(' 12 34 ')).toBe('1234')
  })
})

describe('SMS button', () => {
  afterEach(() => vi.useRealTimers())

  it('shows the seconds left, then the sending state, then the send label', () => {
    expect([smsButtonLabel(42, true), smsButtonLabel(1), smsButtonLabel(0, true), smsButtonLabel(0, false)]).toEqual(['42s', '1s', '发送中…', '发送验证码'])
  })

  it('counts down once a second to 0, restarts on start, and stops with its scope', () => {
    vi.useFakeTimers()
    const scope = effectScope()
    const { seconds, start, stop } = scope.run(() => useSmsCountdown())
    expect(seconds.value).toBe(0)
    start()
    expect(seconds.value).toBe(60)
    vi.advanceTimersByTime(59_000)
    expect(seconds.value).toBe(1)
    vi.advanceTimersByTime(5_000)
    expect(seconds.value).toBe(0)
    expect(vi.getTimerCount()).toBe(0)

    start(10)
    vi.advanceTimersByTime(3_000)
    start(5)
    vi.advanceTimersByTime(1_000)
    expect(seconds.value).toBe(4)
    stop()
    expect([seconds.value, vi.getTimerCount()]).toEqual([0, 0])

    start()
    scope.stop()
    expect(vi.getTimerCount()).toBe(0)
    vi.advanceTimersByTime(5_000)
    expect(seconds.value).toBe(0)
  })
})
