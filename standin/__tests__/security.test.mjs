// Account security: who may call it, that every change is verified by a live SMS code
// of the caller's own phone, and what each change does to the account.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { CLIENT_ID, DEMO_PASSWORD, bearer, encryptedPost, encryptedSend, getJson, loginBody, signIn, startStandin, useStandin } from './support.mjs'

const DEMO_PHONE = '13800000001'
const DEMO2_PHONE = '13800000002'

const served = useStandin()

// Bodies go encrypted, as the page sends every body that carries a secret.
async function call(method, path, token, body) {
  if (body !== undefined) return (await encryptedSend(served.origin, method, path, body, token ? bearer(token) : {})).body
  const response = await fetch(`${served.origin}${path}`, { method, headers: token ? bearer(token) : {} })
  return response.json()
}
const tokenOf = async (username) => (await signIn(served.origin, username)).access_token
const signInRefused = async (name, password) => (await encryptedPost(served.origin, '/auth/login', loginBody(name, password))).body.code !== 200

// Asks for a code at `path` and reads it as the phone would.
async function codeFor(token, path, phone, purpose) {
  const sent = await call('GET', path, token)
  assert.equal(sent.code, 200, sent.msg)
  return (await served.admin.sms.code(phone, purpose)).code
}
const passwordCode = (token, phone = DEMO_PHONE) => codeFor(token, '/app/user/security/password/smsCode', phone, 'security_password')

describe('account security', () => {
  it('refuses every route without a valid token, and changes nothing', async () => {
    const routes = [
      ['GET', '/app/user/security/verifyPolicy'],
      ['GET', '/app/user/security/phone/smsCode'],
      ['PUT', '/app/user/security/phone', { phonenumber: '13900000009', newPhoneCode: '000000' }],
      ['GET', '/app/user/security/password/smsCode'],
      ['PUT', '/app/user/security/password', { newPassword: 'new-password', smsCode: '000000' }],
      ['GET', '/app/user/security/fundPassword/smsCode'],
      ['PUT', '/app/user/security/fundPassword', { newPassword: '123456', confirmPassword: '123456', smsCode: '000000' }],
      ['GET', '/app/wallet/status'],
      ['GET', '/app/setting/cancel/smsCode'],
      ['GET', '/app/setting/cancel'],
      ['POST', '/app/setting/cancel', { smsCode: '000000' }],
      ['PUT', '/app/setting/cancel/revoke'],
    ]
    const expired = await tokenOf('demo')
    await served.admin.expireAccessTokens()
    for (const token of [null, 'not-a-token', expired]) {
      for (const [method, path, body] of routes) {
        const answer = await call(method, path, token, body)
        assert.deepEqual([answer.code, answer.data], [401, null], `${method} ${path} with ${token}`)
      }
    }
    assert.equal((await served.admin.state()).smsCodes, 0)
  })

  it('changes the login password with the code sent to the own phone only', async () => {
    const demo = await tokenOf('demo')
    const demo2 = await tokenOf('demo2')
    const code = await passwordCode(demo)

    // Another account cannot spend it, nor name the phone it went to.
    const stolen = await call('PUT', '/app/user/security/password', demo2, { newPassword: 'taken-over', smsCode: code })
    assert.deepEqual([stolen.code, stolen.msg], [500, '请先获取验证码'])
    assert.ok(await signInRefused('demo2', 'taken-over'))

    for (const [body, msg] of [
      [{ newPassword: 'new-password', smsCode: '' }, '请输入短信验证码'],
      [{ newPassword: 'short', smsCode: code }, '新密码长度需为 6-32 位'],
      [{ newPassword: 'x'.repeat(33), smsCode: code }, '新密码长度需为 6-32 位'],
      [{ newPassword: 'new-password', smsCode: code === '000000' ? '000001' : '000000' }, '验证码错误'],
    ]) {
      const refused = await call('PUT', '/app/user/security/password', demo, body)
      assert.deepEqual([refused.code, refused.msg], [500, msg])
    }
    // The refusals changed nothing.
    await signIn(served.origin, 'demo', DEMO_PASSWORD)

    const changed = await call('PUT', '/app/user/security/password', demo, { newPassword: 'x'.repeat(32), smsCode: code })
    assert.equal(changed.code, 200, changed.msg)
    assert.ok(await signInRefused('demo', DEMO_PASSWORD))
    await signIn(served.origin, 'demo', 'x'.repeat(32))
    // Every session of the account ended; the other account's did not.
    assert.equal((await getJson(served.origin, '/app/user/getInfo', bearer(demo))).body.code, 401)
    assert.equal((await getJson(served.origin, '/app/user/getInfo', bearer(demo2))).body.code, 200)
    // The code was spent.
    const again = await call('PUT', '/app/user/security/password', await tokenOf('demo2'), { newPassword: 'another-one', smsCode: code })
    assert.equal(again.code, 500)
  })

  it('keeps a code five minutes, one per minute, and drops it after five wrong tries', async () => {
    const demo = await tokenOf('demo')
    const code = await passwordCode(demo)
    const resend = await call('GET', '/app/user/security/password/smsCode', demo)
    assert.deepEqual([resend.code, resend.msg], [500, '验证码发送过于频繁，请稍后再试'])
    assert.equal((await served.admin.sms.code(DEMO_PHONE, 'security_password')).code, code)

    await served.admin.shiftClock(5 * 60 * 1000)
    const late = await call('PUT', '/app/user/security/password', demo, { newPassword: 'new-password', smsCode: code })
    assert.deepEqual([late.code, late.msg], [500, '验证码已过期，请重新获取'])

    const fresh = await passwordCode(demo)
    const wrong = fresh === '111111' ? '222222' : '111111'
    const answers = []
    for (let i = 0; i < 5; i++) answers.push((await call('PUT', '/app/user/security/password', demo, { newPassword: 'new-password', smsCode: wrong })).msg)
    assert.deepEqual(answers, ['验证码错误', '验证码错误', '验证码错误', '验证码错误', '验证码错误次数过多，请重新获取'])
    const afterTries = await call('PUT', '/app/user/security/password', demo, { newPassword: 'new-password', smsCode: fresh })
    assert.equal(afterTries.msg, '请先获取验证码')
    await signIn(served.origin, 'demo', DEMO_PASSWORD)
  })

  it('changes the bound phone with both codes, checks the login password when the policy asks, and refuses a number in use', async () => {
    const demo = await tokenOf('demo')
    const current = await codeFor(demo, '/app/user/security/phone/smsCode', DEMO_PHONE, 'security_phone')
    const newPhone = '13900000009'
    const { code: fresh } = await served.admin.sms.send(newPhone, 'bind_phone_new')
    await served.admin.setAppSettings({ verifyPolicy: { phoneUpdateVerifyMode: 'SMS_LOGIN_PASSWORD' } })
    assert.equal((await call('GET', '/app/user/security/verifyPolicy', demo)).data.phoneUpdateVerifyMode, 'SMS_LOGIN_PASSWORD')

    const put = (body) => call('PUT', '/app/user/security/phone', demo, body)
    for (const [body, msg] of [
      [{ phonenumber: '1390000000', newPhoneCode: fresh, smsCode: current, loginPassword: DEMO_PASSWORD }, '请输入正确的新手机号'],
      [{ phonenumber: DEMO_PHONE, newPhoneCode: fresh, smsCode: current, loginPassword: DEMO_PASSWORD }, '新手机号不能与当前手机号相同'],
      [{ phonenumber: DEMO2_PHONE, newPhoneCode: fresh, smsCode: current, loginPassword: DEMO_PASSWORD }, '该手机号已被其他账号绑定'],
      [{ phonenumber: newPhone, newPhoneCode: fresh, smsCode: current }, '请输入登录密码'],
      [{ phonenumber: newPhone, newPhoneCode: fresh, smsCode: current, loginPassword: 'wrong-password' }, '登录密码错误'],
      [{ phonenumber: newPhone, newPhoneCode: fresh, loginPassword: DEMO_PASSWORD }, '请输入短信验证码'],
      // The current phone's code does not stand in for the new number's.
      [{ phonenumber: newPhone, newPhoneCode: current, smsCode: current, loginPassword: DEMO_PASSWORD }, '验证码错误'],
    ]) {
      const refused = await put(body)
      assert.deepEqual([refused.code, refused.msg], [500, msg], JSON.stringify(body))
    }

    const changed = await put({ phonenumber: ` ${newPhone} `, newPhoneCode: fresh, smsCode: current, loginPassword: DEMO_PASSWORD })
    assert.equal(changed.code, 200, changed.msg)
    assert.equal(changed.data.phonenumber, newPhone)
    // Both codes were spent, the number signs in, the old sessions ended.
    assert.deepEqual([await served.admin.sms.code(DEMO_PHONE, 'security_phone'), await served.admin.sms.code(newPhone, 'bind_phone_new')], [null, null])
    const again = await tokenOf(newPhone)
    assert.equal((await getJson(served.origin, '/app/user/getInfo', bearer(again))).body.data.phonenumber, newPhone)
    assert.equal((await getJson(served.origin, '/app/user/getInfo', bearer(demo))).body.code, 401)
  })

  it('binds a new number with the code "/resource/sms/code" sent it', async () => {
    const demo = await tokenOf('demo')
    const current = await codeFor(demo, '/app/user/security/phone/smsCode', DEMO_PHONE, 'security_phone')
    const newPhone = '13900000012'
    const sent = await getJson(served.origin, `/resource/sms/code?${new URLSearchParams({ phonenumber: newPhone, type: 'bind_phone_new' })}`)
    assert.deepEqual(sent.body, { code: 200, msg: '验证码已发送', data: null })
    const { code: fresh } = await served.admin.sms.code(newPhone, 'bind_phone_new')
    // It is no sign-in code.
    const smsSignIn = await encryptedPost(served.origin, '/auth/login', {
      clientId: CLIENT_ID,
      grantType: 'frontendSms',
      phonenumber: newPhone,
      smsCode: fresh,
    })
    assert.equal(smsSignIn.body.msg, '短信验证码已失效，请重新获取')
    const changed = await call('PUT', '/app/user/security/phone', demo, { phonenumber: newPhone, newPhoneCode: fresh, smsCode: current })
    assert.equal(changed.code, 200, changed.msg)
  })

  it('sets the fund password of the caller, six digits confirmed, and reports it in the wallet status', async () => {
    const demo = await tokenOf('demo')
    const demo2 = await tokenOf('demo2')
    const code = await codeFor(demo, '/app/user/security/fundPassword/smsCode', DEMO_PHONE, 'security_fund_password')
    const put = (body) => call('PUT', '/app/user/security/fundPassword', demo, { smsCode: code, ...body })
    assert.equal((await put({ newPassword: '12345a', confirmPassword: '12345a' })).msg, '资金密码需为 6 位数字')
    assert.equal((await put({ newPassword: '123456', confirmPassword: '123465' })).msg, '两次输入的资金密码不一致')
    assert.deepEqual((await put({ newPassword: '123456', confirmPassword: '123456' })).data, { fundPasswordSet: true })

    const status = await call('GET', '/app/wallet/status', demo)
    const balance = { balance: '1000.00', balanceCents: 100000, configVersion: 1 }
    assert.deepEqual(status.data, {
      walletEnabled: true,
      walletStatus: '0',
      kycStatus: '',
      realName: '',
      rejectReason: '',
      kycPhotoRequired: true,
      fundPasswordSet: true,
      ...balance,
    })
    assert.equal((await call('GET', '/app/wallet/status', demo2)).data.fundPasswordSet, false)

    await served.admin.setAccountSecurity('demo', { wallet: { walletStatus: '3', kycStatus: '1', realName: '张*' } })
    await served.admin.setAppSettings({ features: { walletEnabled: false } })
    assert.deepEqual((await call('GET', '/app/wallet/status', demo)).data, {
      walletEnabled: false,
      walletStatus: '3',
      kycStatus: '1',
      realName: '张*',
      rejectReason: '',
      kycPhotoRequired: true,
      fundPasswordSet: true,
      ...balance,
    })
  })

  it('reports the fund password in the user record too', async () => {
    const demo = await tokenOf('demo')
    const fundPasswordSet = async () => (await getJson(served.origin, '/app/user/getInfo', bearer(demo))).body.data.fundPasswordSet
    assert.equal(await fundPasswordSet(), false)
    const code = await codeFor(demo, '/app/user/security/fundPassword/smsCode', DEMO_PHONE, 'security_fund_password')
    assert.equal((await call('PUT', '/app/user/security/fundPassword', demo, { newPassword: '123456', confirmPassword: '123456', smsCode: code })).code, 200)
    assert.equal(await fundPasswordSet(), true)
  })

  it('takes a cancellation application with its code, withdraws it, and shows the decision', async () => {
    const demo = await tokenOf('demo')
    const demo2 = await tokenOf('demo2')
    assert.equal((await call('GET', '/app/setting/cancel', demo)).data, null)

    const sent = await call('GET', '/app/setting/cancel/smsCode', demo)
    assert.deepEqual(sent.data, { message: '验证码已发送至 138****0001' })
    const { code } = await served.admin.sms.code(DEMO_PHONE, 'account_cancel')
    assert.equal((await call('POST', '/app/setting/cancel', demo2, { smsCode: code })).msg, '请先获取验证码')
    assert.equal((await call('POST', '/app/setting/cancel', demo, { smsCode: code, reason: '  不再使用  ' })).code, 200)

    const status = (await call('GET', '/app/setting/cancel', demo)).data
    assert.deepEqual({ ...status, createTime: undefined }, { status: 'applied', reason: '不再使用', auditNote: '', createTime: undefined })
    assert.match(status.createTime, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    assert.equal((await call('GET', '/app/setting/cancel', demo2)).data, null)
    assert.equal((await call('PUT', '/app/setting/cancel/revoke', demo2)).msg, '当前没有审核中的注销申请')

    assert.equal((await call('PUT', '/app/setting/cancel/revoke', demo)).code, 200)
    assert.equal((await call('GET', '/app/setting/cancel', demo)).data.status, 'withdrawn')

    await served.admin.shiftClock(60_000)
    const again = await codeFor(demo, '/app/setting/cancel/smsCode', DEMO_PHONE, 'account_cancel')
    await call('POST', '/app/setting/cancel', demo, { smsCode: again })
    await served.admin.setAccountSecurity('demo', { cancel: { status: 'rejected', auditNote: '存在未完成订单' } })
    assert.deepEqual((await call('GET', '/app/setting/cancel', demo)).data.auditNote, '存在未完成订单')
    assert.equal((await call('PUT', '/app/setting/cancel/revoke', demo)).code, 500)
  })

  it('asks an account without a phone to bind one first', async () => {
    await served.admin.seed({ accounts: [{ username: 'nophone' }] })
    const token = await tokenOf('nophone')
    for (const path of [
      '/app/user/security/phone/smsCode',
      '/app/user/security/password/smsCode',
      '/app/user/security/fundPassword/smsCode',
      '/app/setting/cancel/smsCode',
    ]) {
      assert.equal((await call('GET', path, token)).msg, '当前账号未绑定手机号，请先绑定手机号', path)
    }
    // Binding needs the new number's code only.
    const { code } = await served.admin.sms.send('13900000010', 'bind_phone_new')
    assert.equal((await call('PUT', '/app/user/security/phone', token, { phonenumber: '13900000010', newPhoneCode: code })).code, 200)
  })

  it('never logs a password or a code', async (t) => {
    const lines = []
    t.mock.method(console, 'log', (line) => lines.push(String(line)))
    const logged = await startStandin({ log: true })
    try {
      const token = (await signIn(logged.origin, 'demo')).access_token
      await fetch(`${logged.origin}/app/user/security/password/smsCode`, { headers: bearer(token) })
      const { code } = await logged.admin.sms.code(DEMO_PHONE, 'security_password')
      await encryptedSend(logged.origin, 'PUT', '/app/user/security/password', { newPassword: 'secret-new-password', smsCode: code }, bearer(token))
      const text = lines.join('\n')
      for (const secret of ['secret-new-password', code, DEMO_PASSWORD, token]) assert.ok(!text.includes(secret), secret)
      assert.ok(text.includes('PUT /app/user/security/password 200'))
    } finally {
      await logged.standin.close()
    }
  })
})
