// @vitest-environment node
// The account security repository against the in-process stand-in: each change verified
// by the SMS code the stand-in sent to the account's own phone, read through the admin API.
import { beforeEach, describe, expect, it } from 'vitest'
import { CLIENT_ID, DEMO_PASSWORD, createShellStore, openWindow, useStandin } from '../../../test/standin.js'
import { createAccountSecurityRepository } from '../securityRepository.js'

const DEMO_PHONE = '13800000001'

const env = useStandin({ signedIn: true })
let repository
beforeEach(() => {
  repository = createAccountSecurityRepository(env.win.http)
})

const codeOf = async (purpose, phone = DEMO_PHONE) => (await env.admin.sms.code(phone, purpose)).code
const signsIn = async (username, password) => {
  const body = { username, password, rememberMe: false, code: '', uuid: '', clientId: CLIENT_ID, grantType: 'frontendPassword' }
  const response = await openWindow(createShellStore(), { baseUrls: [env.standin.origin] }).http.post('/auth/login', body, { headers: { isEncrypt: 'true' } })
  return response.data.code === 200
}

describe('account security against the stand-in', () => {
  it('changes the login password with the code of the own phone', async () => {
    expect(await repository.loadPolicy()).toMatchObject({ phoneUpdate: 'sms', passwordUpdate: 'sms' })
    await repository.sendPasswordCode()
    const code = await codeOf('security_password')
    expect(code).toMatch(/^\d{6}$/)

    await expect(repository.updatePassword('new-password', code === '000000' ? '000001' : '000000')).rejects.toMatchObject({
      name: 'ApiError',
      message: '验证码错误',
    })
    await expect(repository.sendPasswordCode()).rejects.toMatchObject({ message: '验证码发送过于频繁，请稍后再试' })
    await repository.updatePassword('new-password', code)
    expect([await signsIn('demo', 'new-password'), await signsIn('demo', DEMO_PASSWORD)]).toEqual([true, false])
  })

  it('sets the fund password and reads it back in the wallet status', async () => {
    expect(await repository.loadWalletStatus()).toEqual({
      enabled: true,
      state: 'notOpened',
      fundPasswordSet: false,
      kycState: 'none',
      realName: '',
      rejectReason: '',
      kycPhotoRequired: true,
    })
    await repository.sendFundPasswordCode()
    expect(await repository.updateFundPassword('246810', '246810', await codeOf('security_fund_password'))).toEqual({ fundPasswordSet: true })
    await env.admin.setAccountSecurity('demo', { wallet: { walletStatus: '3', kycStatus: '1' } })
    expect(await repository.loadWalletStatus()).toMatchObject({ state: 'active', kycState: 'approved', fundPasswordSet: true })
  })

  it('moves the bound phone with the codes of both numbers', async () => {
    await repository.sendCurrentPhoneCode()
    // The new number's code as "/resource/sms/code" sends it for this purpose.
    const { code: fresh } = await env.admin.sms.send('13900000011', 'bind_phone_new')
    const record = await repository.updatePhone('13900000011', fresh, await codeOf('security_phone'), '')
    expect(record.phonenumber).toBe('13900000011')
    expect(await signsIn('13900000011', DEMO_PASSWORD)).toBe(true)
  })

  it('applies for cancellation, reads its status and withdraws it', async () => {
    expect(await repository.loadAccountCancelStatus()).toEqual({ state: 'none', reason: '', auditNote: '', appliedAt: null })
    expect(await repository.requestCancelSmsCode()).toBe('验证码已发送至 138****0001')
    const before = Date.now()
    await repository.applyAccountCancel(await codeOf('account_cancel'), '不再使用')
    const status = await repository.loadAccountCancelStatus()
    expect(status).toMatchObject({ state: 'applied', reason: '不再使用', auditNote: '' })
    // Written in the server's zone to the second, read back as the same moment.
    expect(Math.abs(status.appliedAt - before)).toBeLessThan(2000)
    await expect(repository.applyAccountCancel('123456', '')).rejects.toMatchObject({ message: '已有注销申请正在审核' })

    await repository.withdrawAccountCancel()
    expect((await repository.loadAccountCancelStatus()).state).toBe('withdrawn')
    await expect(repository.withdrawAccountCancel()).rejects.toMatchObject({ message: '当前没有审核中的注销申请' })
  })
})
