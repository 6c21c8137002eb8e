// Signing in: the image captcha, SMS codes, scan-login sessions, the forgotten-password
// reset and the user record, with the admin calls tests use to read codes and act for the
// phone app.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { crc32, inflateSync } from 'node:zlib'
import { CLIENT_ID, DEMO_PASSWORD, bearer, encryptedPost, getJson, loginBody, signIn, useStandin } from './support.mjs'

const DEMO_PHONE = '13800000001'

// The service's clock moves only when a test moves it: resend limits and lifetimes are
// checked to the second, whatever the machine's load.
const STARTED = Date.now()
const served = useStandin({ now: () => STARTED })

const login = async (body) => (await encryptedPost(served.origin, '/auth/login', { clientId: CLIENT_ID, ...body })).body
const passwordLogin = (extra = {}) => login({ ...loginBody(), ...extra })
const smsLogin = (phonenumber, smsCode) => login({ grantType: 'frontendSms', phonenumber, smsCode })
const scanLogin = (sid, secret) => login({ grantType: 'frontendScanLogin', sid, secret })
const captcha = async () => (await getJson(served.origin, '/auth/code')).body
const sendSms = async (phonenumber, type, extra = {}) =>
  (await getJson(served.origin, `/resource/sms/code?${new URLSearchParams({ phonenumber, type, ...extra })}`)).body
const smsCode = async (phonenumber, type) => (await served.admin.sms.code(phonenumber, type)).code
const put = async (path, body) => {
  const response = await fetch(`${served.origin}${path}`, { method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })
  return response.json()
}
const forgot = (phonenumber, code, newPassword) => put('/app/user/security/password/forgot', { phonenumber, smsCode: code, newPassword })
const refusal = (msg) => ({ code: 500, msg, data: null })

// The chunks of a PNG file, each CRC checked.
function pngChunks(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])
  const chunks = []
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at)
    const type = bytes.toString('latin1', at + 4, at + 8)
    const data = bytes.subarray(at + 8, at + 8 + length)
    assert.equal(bytes.readUInt32BE(at + 8 + length), crc32(bytes.subarray(at + 4, at + 8 + length)) >>> 0, `CRC of ${type}`)
    chunks.push({ type, data })
    at += 12 + length
  }
  return chunks
}

describe('image captcha', () => {
  it('is off unless switched on; then each one is a new PNG with its own 4-digit code', async () => {
    assert.deepEqual(await captcha(), { code: 200, msg: '操作成功', data: { captchaEnabled: false } })
    assert.deepEqual(await served.admin.signin.setCaptchaEnabled(true), { enabled: true })

    const issued = await Promise.all([1, 2, 3, 4, 5].map(captcha))
    const uuids = new Set(issued.map((answer) => answer.data.uuid))
    assert.equal(uuids.size, 5)
    const codes = []
    for (const { data } of issued) {
      assert.equal(data.captchaEnabled, true)
      const chunks = pngChunks(Buffer.from(data.img, 'base64'))
      assert.deepEqual(
        chunks.map((chunk) => chunk.type),
        ['IHDR', 'IDAT', 'IEND'],
      )
      const [width, height] = [chunks[0].data.readUInt32BE(0), chunks[0].data.readUInt32BE(4)]
      assert.equal(inflateSync(chunks[1].data).length, (width * 3 + 1) * height)
      const { code } = await served.admin.signin.captcha(data.uuid)
      assert.match(code, /^\d{4}$/)
      codes.push(code)
    }
    // Random codes: five alike would be one chance in 10^12.
    assert.ok(new Set(codes).size > 1)
    // The images differ as their codes do: no fixed picture.
    assert.ok(new Set(issued.map(({ data }) => data.img)).size === 5)
  })

  it('is asked for by the password sign-in, and each captcha counts once', async () => {
    await served.admin.signin.setCaptchaEnabled(true)
    const fresh = async () => {
      const { uuid } = (await captcha()).data
      return { uuid, code: (await served.admin.signin.captcha(uuid)).code }
    }

    assert.deepEqual(await passwordLogin(), refusal('请输入图形验证码'))
    const first = await fresh()
    assert.deepEqual(await passwordLogin({ uuid: first.uuid, code: first.code === '0000' ? '1111' : '0000' }), refusal('验证码错误'))
    // The wrong try spent it: its right code no longer counts.
    assert.deepEqual(await passwordLogin(first), refusal('验证码已失效'))

    const second = await fresh()
    assert.equal((await passwordLogin(second)).msg, '登录成功')
    assert.deepEqual(await passwordLogin(second), refusal('验证码已失效'))

    // A right captcha with a wrong password is spent as well.
    const third = await fresh()
    assert.deepEqual(await passwordLogin({ ...third, password: 'wrong' }), refusal('账号或密码错误'))
    assert.deepEqual(await passwordLogin(third), refusal('验证码已失效'))

    const late = await fresh()
    await served.admin.shiftClock(2 * 60 * 1000)
    assert.deepEqual(await passwordLogin(late), refusal('验证码已失效'))

    await served.admin.reset()
    assert.equal((await passwordLogin()).msg, '登录成功')
  })
})

describe('SMS codes', () => {
  it('sign in the seeded account once per code', async () => {
    assert.deepEqual(await sendSms(DEMO_PHONE, 'login'), { code: 200, msg: '验证码已发送', data: null })
    const code = await smsCode(DEMO_PHONE, 'login')
    assert.match(code, /^\d{6}$/)

    const signedIn = await smsLogin(DEMO_PHONE, code)
    assert.equal(signedIn.msg, '登录成功')
    assert.equal(signedIn.data.im_user_id, 'u1930000000000000001')
    assert.deepEqual(await smsLogin(DEMO_PHONE, code), refusal('短信验证码已失效，请重新获取'))
    // A code of the other purpose is no sign-in code.
    await sendSms('13800000002', 'forgot')
    assert.deepEqual(await smsLogin('13800000002', await smsCode('13800000002', 'forgot')), refusal('短信验证码已失效，请重新获取'))
  })

  it('go out once a minute per phone and purpose, and expire after five minutes', async () => {
    await sendSms(DEMO_PHONE, 'login')
    assert.deepEqual(await sendSms(DEMO_PHONE, 'login'), refusal('发送过于频繁，请60秒后再试'))
    // Another purpose has its own limit.
    assert.equal((await sendSms(DEMO_PHONE, 'forgot')).code, 200)
    await served.admin.shiftClock(59_500)
    assert.deepEqual(await sendSms(DEMO_PHONE, 'login'), refusal('发送过于频繁，请1秒后再试'))
    await served.admin.shiftClock(500)
    assert.equal((await sendSms(DEMO_PHONE, 'login')).code, 200)

    const code = await smsCode(DEMO_PHONE, 'login')
    await served.admin.shiftClock(5 * 60 * 1000)
    assert.equal(await served.admin.sms.code(DEMO_PHONE, 'login'), null)
    assert.deepEqual(await smsLogin(DEMO_PHONE, code), refusal('短信验证码已过期，请重新获取'))
  })

  it('take five wrong tries, then the code is gone', async () => {
    await sendSms(DEMO_PHONE, 'login')
    const code = await smsCode(DEMO_PHONE, 'login')
    const wrong = code === '000000' ? '111111' : '000000'
    for (let i = 0; i < 4; i++) assert.deepEqual(await smsLogin(DEMO_PHONE, wrong), refusal('短信验证码错误'))
    assert.deepEqual(await smsLogin(DEMO_PHONE, wrong), refusal('短信验证码错误次数过多，请重新获取'))
    assert.deepEqual(await smsLogin(DEMO_PHONE, code), refusal('短信验证码已失效，请重新获取'))
  })

  it('share one store with the security routes, each purpose its own code, a used code still holding the resend limit', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo')
    const sent = await getJson(served.origin, '/app/user/security/password/smsCode', bearer(token))
    assert.equal(sent.body.code, 200, sent.body.msg)
    const passwordCode = (await served.admin.sms.code(DEMO_PHONE, 'security_password')).code
    assert.deepEqual(await forgot(DEMO_PHONE, passwordCode, 'new-password'), refusal('短信验证码已失效，请重新获取'))
    assert.deepEqual(await smsLogin(DEMO_PHONE, passwordCode), refusal('短信验证码已失效，请重新获取'))

    await sendSms(DEMO_PHONE, 'forgot')
    assert.deepEqual(await forgot(DEMO_PHONE, ' ', 'new-password'), refusal('短信验证码错误'))
    assert.deepEqual(await forgot(DEMO_PHONE, await smsCode(DEMO_PHONE, 'forgot'), 'new-password'), { code: 200, msg: '密码重置成功', data: null })
    assert.equal(await served.admin.sms.code(DEMO_PHONE, 'forgot'), null)
    assert.deepEqual(await sendSms(DEMO_PHONE, 'forgot'), refusal('发送过于频繁，请60秒后再试'))
    // The reset spent its own code only.
    assert.equal((await served.admin.sms.code(DEMO_PHONE, 'security_password')).code, passwordCode)
    assert.equal((await served.admin.state()).smsCodes, 1)
  })

  it('register a new phone at its first sign-in while registration is open, and refuse it otherwise', async () => {
    const phone = '13912345678'
    await served.admin.signin.setRegisterConfig({ registerUser: false })
    assert.deepEqual(await sendSms(phone, 'login'), refusal('该手机号未注册'))
    assert.deepEqual(await sendSms(phone, 'forgot'), refusal('该手机号未注册'))

    await served.admin.signin.setRegisterConfig({ registerUser: true })
    await sendSms(phone, 'login')
    const first = await smsLogin(phone, await smsCode(phone, 'login'))
    assert.equal(first.msg, '登录成功')
    const info = (await getJson(served.origin, '/app/user/getInfo', bearer(first.data.access_token))).body.data
    assert.equal(info.phonenumber, phone)
    assert.equal(info.nickname, '用户5678')

    await served.admin.shiftClock(60_000)
    await sendSms(phone, 'login')
    const again = await smsLogin(phone, await smsCode(phone, 'login'))
    assert.equal(again.data.im_user_id, first.data.im_user_id)
    assert.equal((await served.admin.state()).accounts.filter((account) => account.phonenumber === phone).length, 1)
    // Nobody knows its password until a reset sets one.
    assert.deepEqual(await passwordLogin({ username: phone, password: DEMO_PASSWORD }), refusal('账号或密码错误'))
  })

  it('ask for the image captcha while it is on', async () => {
    await served.admin.signin.setCaptchaEnabled(true)
    assert.deepEqual(await sendSms(DEMO_PHONE, 'login'), refusal('请输入图形验证码'))
    const { uuid } = (await captcha()).data
    const { code } = await served.admin.signin.captcha(uuid)
    assert.equal((await sendSms(DEMO_PHONE, 'login', { uuid, code })).code, 200)
    assert.deepEqual(await sendSms('13800000002', 'login', { uuid, code }), refusal('验证码已失效'))
  })
})

describe('scan-login sessions', () => {
  const create = async () => {
    const response = await fetch(`${served.origin}/app/scanLogin/session`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ clientType: 'desktop', clientName: '奎洛桌面端' }),
    })
    return (await response.json()).data
  }
  const status = async (sid, secret) => (await getJson(served.origin, `/app/scanLogin/status?${new URLSearchParams({ sid, secret })}`)).body

  it('go from created to confirmed to consumed, and sign in once', async () => {
    const session = await create()
    assert.match(session.qrUrl, new RegExp(`sid=${session.sid}$`))
    assert.ok(!session.qrUrl.includes(session.secret))
    assert.deepEqual((await status(session.sid, session.secret)).data, {
      sid: session.sid,
      status: 'created',
      confirmedUserId: null,
      expireAt: session.expireAt,
    })
    assert.deepEqual(await status(session.sid, `${session.secret}x`), refusal('扫码会话不存在或已失效'))
    assert.deepEqual(await scanLogin(session.sid, 'wrong'), refusal('扫码会话不存在或已失效'))
    assert.deepEqual(await scanLogin(session.sid, session.secret), refusal('扫码登录尚未确认'))

    const [listed] = await served.admin.signin.scanSessions()
    assert.deepEqual([listed.sid, listed.status, listed.clientName], [session.sid, 'created', '奎洛桌面端'])
    assert.equal((await served.admin.signin.confirmScan(session.sid, 'demo2')).status, 'confirmed')
    assert.equal((await status(session.sid, session.secret)).data.confirmedUserId, '1930000000000000002')

    const signedIn = await scanLogin(session.sid, session.secret)
    assert.equal(signedIn.data.im_user_id, 'u1930000000000000002')
    assert.equal((await status(session.sid, session.secret)).data.status, 'consumed')
    assert.deepEqual(await scanLogin(session.sid, session.secret), refusal('二维码已使用，请刷新后重试'))
    // No secret in what the admin API shows.
    for (const shown of [await served.admin.signin.scanSessions(), await served.admin.state()]) assert.ok(!JSON.stringify(shown).includes(session.secret))
  })

  it('end cancelled or expired, and then take no confirmation', async () => {
    const cases = [
      ['cancelled on the phone', (sid) => served.admin.signin.cancelScan(sid), 'cancelled', '已在手机上取消登录'],
      ['expired by the admin API', (sid) => served.admin.signin.expireScan(sid), 'expired', '二维码已过期，请刷新后重试'],
      ['past its time', () => served.admin.shiftClock(2 * 60 * 1000), 'expired', '二维码已过期，请刷新后重试'],
    ]
    for (const [name, end, ended, msg] of cases) {
      const session = await create()
      await end(session.sid)
      assert.equal((await status(session.sid, session.secret)).data.status, ended, name)
      assert.deepEqual(await scanLogin(session.sid, session.secret), refusal(msg), name)
      await assert.rejects(served.admin.signin.confirmScan(session.sid, 'demo'), new RegExp(`409 .*${ended}`), name)
    }
    // A confirmed session still runs out.
    const session = await create()
    await served.admin.signin.confirmScan(session.sid, 'demo')
    await served.admin.shiftClock(2 * 60 * 1000)
    assert.deepEqual(await scanLogin(session.sid, session.secret), refusal('二维码已过期，请刷新后重试'))
  })
})

describe('forgotten password', () => {
  it('takes a "forgot" code; then the new password signs in, the old one fails and old sign-ins end', async () => {
    const before = await signIn(served.origin, 'demo')
    await sendSms(DEMO_PHONE, 'login')
    assert.deepEqual(await forgot(DEMO_PHONE, await smsCode(DEMO_PHONE, 'login'), 'new-password'), refusal('短信验证码已失效，请重新获取'))

    await sendSms(DEMO_PHONE, 'forgot')
    assert.deepEqual(await forgot(DEMO_PHONE, await smsCode(DEMO_PHONE, 'forgot'), 'new-password'), { code: 200, msg: '密码重置成功', data: null })

    assert.deepEqual(await passwordLogin(), refusal('账号或密码错误'))
    assert.equal((await passwordLogin({ password: 'new-password' })).msg, '登录成功')
    assert.equal((await passwordLogin({ username: DEMO_PHONE, password: 'new-password' })).msg, '登录成功')
    assert.equal((await getJson(served.origin, '/app/user/getInfo', bearer(before.access_token))).body.code, 401)
    assert.deepEqual(await forgot('13912345678', '123456', 'new-password'), refusal('该手机号未注册'))
    // demo2 kept its password.
    assert.equal((await passwordLogin({ username: 'demo2' })).msg, '登录成功')
  })
})

describe('user record and registration switches', () => {
  it('getInfo answers the signed-in user and needs a token', async () => {
    const { access_token: token } = await signIn(served.origin, 'demo2')
    const info = (await getJson(served.origin, '/app/user/getInfo', bearer(token))).body.data
    assert.deepEqual(Object.keys(info).sort(), [
      'address',
      'avatar',
      'balance',
      'bio',
      'birthday',
      'city',
      'fundPasswordSet',
      'id',
      'imUserId',
      'isPremiumId',
      'momentsCover',
      'nickname',
      'phonenumber',
      'premiumLevel',
      'profileCardCover',
      'profileCardCoverOssId',
      'profile_tags',
      'province',
      'sex',
      'userId',
      'username',
      'walletStatus',
    ])
    assert.deepEqual([info.username, info.nickname, info.phonenumber, info.imUserId], ['demo2', '演示大神', '13800000002', 'u1930000000000000002'])
    assert.equal((await getJson(served.origin, '/app/user/getInfo')).body.code, 401)
  })

  it('answers the five switches as set through the admin API', async () => {
    const read = async () => (await getJson(served.origin, '/auth/register/config')).body.data
    assert.deepEqual(await read(), { registerUser: true, registerEmail: false, registerSms: true, registerInviteCode: false, inviteRequired: false })
    await served.admin.signin.setRegisterConfig({ registerUser: false, inviteRequired: true })
    assert.deepEqual(await read(), { registerUser: false, registerEmail: false, registerSms: true, registerInviteCode: false, inviteRequired: true })
    assert.deepEqual((await served.admin.state()).signin.registerConfig, await read())
  })
})
