// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ApiError } from '../../../api/envelope.js'
import { SecurityFallback, cancelStateOf, createAccountSecurityRepository, verifyModeOf } from '../securityRepository.js'
import { kycStateOf, walletStateOf } from '../../../session/walletStatus.js'

// An http double: answers by "METHOD path" (a function of the call, or a value), and
// records every call.
function fakeHttp(answers = {}) {
  const calls = []
  const answer = async (method, path, body, config) => {
    calls.push({ method, path, body, params: config?.params, encrypted: config?.headers?.isEncrypt === 'true' })
    const found = answers[`${method} ${path}`]
    const value = typeof found === 'function' ? found() : found
    if (value instanceof Error || value?.response) throw value
    return { data: value ?? { code: 200, msg: '操作成功', data: null } }
  }
  return {
    calls,
    get: (path, config) => answer('GET', path, undefined, config),
    put: (path, body, config) => answer('PUT', path, body, config),
    post: (path, body, config) => answer('POST', path, body, config),
  }
}

const ok = (data) => ({ code: 200, msg: '操作成功', data })

describe('server values', () => {
  it('reads policy modes, wallet, identity and cancellation states', () => {
    expect(['SMS_LOGIN_PASSWORD', ' sms_login_password ', 'sms', '', null, 'password'].map(verifyModeOf)).toEqual([
      'sms_login_password',
      'sms_login_password',
      'sms',
      'sms',
      'sms',
      'sms',
    ])
    expect(['', null, '0', 0, '1', 2, '3', '4', '5', 'active'].map(walletStateOf)).toEqual([
      'notOpened',
      'notOpened',
      'notOpened',
      'notOpened',
      'pendingSetup',
      'reviewing',
      'active',
      'frozen',
      'unknown',
      'unknown',
    ])
    expect([undefined, '0', 1, '2', '3', 'approved'].map(kycStateOf)).toEqual(['none', 'pending', 'approved', 'rejected', 'unknown', 'unknown'])
    expect(['', 'NONE', 'applied', 'Pending', 'approved', 'rejected', 'withdrawn', 'canceled', 'cancelled', 'constructor', 'done'].map(cancelStateOf)).toEqual([
      'none',
      'none',
      'applied',
      'applied',
      'approved',
      'rejected',
      'withdrawn',
      'withdrawn',
      'withdrawn',
      'unknown',
      'unknown',
    ])
  })
})

describe('account security repository', () => {
  it('reads the policy, falling back from the password update mode to the password mode', async () => {
    const http = fakeHttp({
      'GET /app/user/security/verifyPolicy': ok({
        phoneUpdateVerifyMode: 'SMS_LOGIN_PASSWORD',
        passwordVerifyMode: 'sms_login_password',
        forgotPasswordVerifyMode: '',
      }),
    })
    expect(await createAccountSecurityRepository(http).loadPolicy()).toEqual({
      phoneUpdate: 'sms_login_password',
      passwordUpdate: 'sms_login_password',
      fundPassword: 'sms',
      forgotPassword: 'sms',
      forgotFundPassword: 'sms',
    })
  })

  it('reads the wallet status in either case, a missing photo flag as required', async () => {
    const http = fakeHttp({
      'GET /app/wallet/status': ok({ wallet_enabled: false, wallet_status: 3, fund_password_set: true, kycStatus: '', real_name: ' 张* ', rejectReason: null }),
    })
    expect(await createAccountSecurityRepository(http).loadWalletStatus()).toEqual({
      enabled: false,
      state: 'active',
      fundPasswordSet: true,
      kycState: 'none',
      realName: '张*',
      rejectReason: '',
      kycPhotoRequired: true,
    })
  })

  it('sends each body with its optional members only when given', async () => {
    const http = fakeHttp()
    const repository = createAccountSecurityRepository(http)
    await repository.sendPhoneCode('13900000009', 'bind_phone_new', '', '')
    await repository.sendPhoneCode('13900000009', 'bind_phone_new', 'uuid-1', 'ab12')
    await repository.updatePhone('13900000009', '111111', '', '')
    await repository.updatePhone('13900000009', '111111', '222222', ' pass word ')
    await repository.updatePassword('new-password', '333333')
    await repository.updateFundPassword('123456', '123456', '444444')
    await repository.applyAccountCancel('555555', '  ')
    await repository.applyAccountCancel('555555', ' 不再使用 ')
    await repository.withdrawAccountCancel()
    expect(http.calls.map(({ method, path, body, params }) => [method, path, body ?? params])).toEqual([
      ['GET', '/resource/sms/code', { phonenumber: '13900000009', type: 'bind_phone_new' }],
      ['GET', '/resource/sms/code', { phonenumber: '13900000009', type: 'bind_phone_new', uuid: 'uuid-1', code: 'ab12' }],
      ['PUT', '/app/user/security/phone', { phonenumber: '13900000009', newPhoneCode: '111111' }],
      ['PUT', '/app/user/security/phone', { phonenumber: '13900000009', newPhoneCode: '111111', smsCode: '222222', loginPassword: ' pass word ' }],
      ['PUT', '/app/user/security/password', { newPassword: 'new-password', smsCode: '333333' }],
      ['PUT', '/app/user/security/fundPassword', { newPassword: '123456', confirmPassword: '123456', smsCode: '444444' }],
      ['POST', '/app/setting/cancel', { smsCode: '555555' }],
      ['POST', '/app/setting/cancel', { smsCode: '555555', reason: '不再使用' }],
      ['PUT', '/app/setting/cancel/revoke', undefined],
    ])
    expect(http.calls.filter((call) => call.encrypted).map(({ path }) => path)).toEqual([
      '/app/user/security/phone',
      '/app/user/security/phone',
      '/app/user/security/password',
      '/app/user/security/fundPassword',
    ])
  })

  it("fails with the server's message, else the operation's fixed text", async () => {
    const httpError = (status, data) => Object.assign(new Error(`Request failed with status code ${status}`), { response: { status, data } })
    const http = fakeHttp({
      'GET /app/user/security/password/smsCode': { code: 500, msg: '验证码发送过于频繁，请稍后再试', data: null },
      'GET /app/user/security/fundPassword/smsCode': { code: 500, msg: '  ', data: null },
      'GET /app/user/security/phone/smsCode': () => new Error('Network Error'),
      'PUT /app/user/security/password': () => httpError(400, '{"code":400,"msg":"缺少参数 smsCode","data":null}'),
      'GET /app/wallet/status': () => httpError(502, '<html>bad gateway</html>'),
      'GET /app/setting/cancel': ok('applied'),
    })
    const repository = createAccountSecurityRepository(http)
    const failures = await Promise.all(
      [
        repository.sendPasswordCode(),
        repository.sendFundPasswordCode(),
        repository.sendCurrentPhoneCode(),
        repository.updatePassword('x', ''),
        repository.loadWalletStatus(),
        repository.loadAccountCancelStatus(),
      ].map((call) => call.catch((error) => error)),
    )
    expect(failures.every((error) => error instanceof ApiError)).toBe(true)
    expect(failures.map((error) => [error.message, error.code])).toEqual([
      ['验证码发送过于频繁，请稍后再试', 500],
      [SecurityFallback.sendFundPasswordCode, 500],
      [SecurityFallback.sendCurrentPhoneCode, -1],
      ['缺少参数 smsCode', 400],
      [SecurityFallback.loadWalletStatus, 502],
      ['查询注销申请失败：对象格式异常', -1],
    ])
  })

  it('reads the cancellation status, none without data, and the code message in either form', async () => {
    let status = null
    let codeAnswer = { message: '验证码已发送至 138****0001' }
    const http = fakeHttp({ 'GET /app/setting/cancel': () => ok(status), 'GET /app/setting/cancel/smsCode': () => ok(codeAnswer) })
    const repository = createAccountSecurityRepository(http)
    expect(await repository.loadAccountCancelStatus()).toEqual({ state: 'none', reason: '', auditNote: '', appliedAt: null })
    status = { status: 'PENDING', reason: ' 不再使用 ', auditNote: null, createTime: '2024-05-01 12:00:00' }
    expect(await repository.loadAccountCancelStatus()).toEqual({
      state: 'applied',
      reason: '不再使用',
      auditNote: '',
      appliedAt: Date.parse('2024-05-01T04:00:00Z'),
    })
    status = { status: 'rejected', appliedAt: 1700000000000 }
    expect((await repository.loadAccountCancelStatus()).appliedAt).toBe(1700000000000)

    expect(await repository.requestCancelSmsCode()).toBe('验证码已发送至 138****0001')
    codeAnswer = '已发送'
    expect(await repository.requestCancelSmsCode()).toBe('已发送')
    codeAnswer = null
    expect(await repository.requestCancelSmsCode()).toBe('')
  })

  it('reads the captcha from the data or beside it, enabled unless it says false', async () => {
    let answer = ok({ captchaEnabled: false, img: 'iVBOR', uuid: 7 })
    const repository = createAccountSecurityRepository(fakeHttp({ 'GET /auth/code': () => answer }))
    expect(await repository.loadCaptcha()).toEqual({ enabled: false, imageBase64: 'iVBOR', id: '7' })
    answer = { code: 200, msg: '', img: 'abc', uuid: 'u' }
    expect(await repository.loadCaptcha()).toEqual({ enabled: true, imageBase64: 'abc', id: 'u' })
  })
})
