// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { cancelStateLabel, isFundPasswordSet, kycStatusDetail, kycStatusLabel, securityAdvice, securityLevel } from '../labels.js'
import { needsWalletSetup, walletReady } from '../../../session/walletStatus.js'

describe('fund password flag', () => {
  it('is set for true, 1 and "1" only', () => {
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
