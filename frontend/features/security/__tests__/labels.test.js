// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { useSmsCountdown } from '../composables/useSmsCountdown.js'
import {
  MOBILE_PHONE_PATTERN,
  boundPhoneMask,
  boundPhoneMaskOrLabel,
  cancelStateLabel,
  digitsOnly,
  isFundPasswordSet,
  kycStatusDetail,
  kycStatusLabel,
  maskPhone,
  needsWalletSetup,
  phoneBindingLabel,
  phoneOfUser,
  securityAdvice,
  securityLevel,
  smsButtonLabel,
  spacedPhoneMask,
  walletReady,
} from '../labels.js'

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

  it("reads the phone and the fund password flag of a user record, and keeps a code's digits", () => {
    expect(phoneOfUser({ phonenumber: ' ', phoneNumber: '13800000002', mobile: '13800000003' })).toBe('13800000002')
    expect(phoneOfUser({ mobile: 13800000003 })).toBe('13800000003')
    expect(phoneOfUser({ phone: { number: '1' } })).toBe('')
    expect(phoneOfUser(null)).toBe('')
    expect([true, 1, '1', 'true', 0, false, undefined].map((value) => isFundPasswordSet({ fundPasswordSet: value }))).toEqual([
      true,
      true,
      true,
      false,
      false,
      false,
      false,
    ])
    expect(isFundPasswordSet(null)).toBe(false)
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

describe('security level', () => {
  const items = (...done) => done.map((flag, i) => ({ done: flag, action: ['绑定手机号', '设置登录密码', '设置资金密码'][i] }))

  it('rates the items done: all high, half medium, fewer low', () => {
    const table = [
      [items(true, true), '高', 'success'],
      [items(true, false), '中', 'warning'],
      [items(true, true, false), '中', 'warning'],
      [items(true, false, false), '低', 'danger'],
      [items(false, false), '低', 'danger'],
    ]
    for (const [list, label, tone] of table) expect(securityLevel(list)).toEqual({ label, tone })
  })

  it('advises the actions not done, in order', () => {
    expect(securityAdvice(items(false, true, false))).toBe('建议绑定手机号、设置资金密码')
    expect(securityAdvice(items(true, true, true))).toBe('安全项已全部完成，账号与资金受到完整保护')
  })
})

describe('wallet and identity labels', () => {
  const status = (values) => ({
    enabled: true,
    state: 'active',
    fundPasswordSet: true,
    kycState: 'approved',
    realName: '',
    rejectReason: '',
    kycPhotoRequired: true,
    ...values,
  })

  it('labels the identity check from the wallet status', () => {
    const table = [
      [{ enabled: false }, '暂未开放', '身份信息已通过审核'],
      [{ realName: '张*' }, '已认证', '张* · 身份信息已保护'],
      [{ kycState: 'pending' }, '审核中', '资料已提交，审核完成后钱包将自动启用'],
      [{ kycState: 'rejected', rejectReason: '照片模糊' }, '未通过', '未通过：照片模糊'],
      [{ kycState: 'rejected' }, '未通过', '资料未通过审核，可修改后重新提交'],
      [{ kycState: 'none', state: 'notOpened' }, '未开通', '需先开通钱包并设置资金密码'],
      [{ kycState: 'none', state: 'pendingSetup' }, '待认证', '上传本人证件完成认证'],
      [{ kycState: 'none', state: 'pendingSetup', kycPhotoRequired: false }, '待认证', '填写本人姓名与身份证号即可完成认证'],
      [{ kycState: 'unknown' }, '待确认', '状态暂不可用，请刷新后重试'],
    ]
    for (const [values, label, detail] of table) {
      expect([kycStatusLabel(status(values)), kycStatusDetail(status(values))], JSON.stringify(values)).toEqual([label, detail])
    }
  })

  it('is ready only enabled and active, and needs setup unopened or unverified without a fund password', () => {
    expect(walletReady(status({}))).toBe(true)
    expect(walletReady(status({ enabled: false }))).toBe(false)
    expect(walletReady(status({ state: 'frozen' }))).toBe(false)
    const table = [
      [{ state: 'notOpened' }, true],
      [{ kycState: 'pending', fundPasswordSet: false }, true],
      [{ kycState: 'pending', fundPasswordSet: true }, false],
      [{ kycState: 'approved', fundPasswordSet: false }, false],
    ]
    for (const [values, needed] of table) expect(needsWalletSetup(status(values)), JSON.stringify(values)).toBe(needed)
  })

  it('labels the final states of a cancellation, any other as an update', () => {
    expect(['approved', 'rejected', 'withdrawn', 'applied', 'unknown', 'toString'].map(cancelStateLabel)).toEqual([
      '申请已通过',
      '申请未通过',
      '申请已撤销',
      '申请状态更新',
      '申请状态更新',
      '申请状态更新',
    ])
  })
})
