// @vitest-environment node
// The sign-in repository over a fake API client: what it sends, how it reads answers, its
// fixed texts when the server says nothing, the cached captcha and registration switches,
// and the tokens it stores through the signed-in user's record.
import { describe, expect, it, vi } from 'vitest'
import { createCurrentUser } from '../../../session/currentUser.js'
import { createAuthRepository, resolveImUserIdFromUserInfo, resolveUserIdFromUserInfo } from '../authRepository.js'

const CLOSED = { registerUser: false, registerEmail: false, registerSms: false, registerInviteCode: false, inviteRequired: false }

// A network failure as axios reports it: no answer at all.
const networkError = () => Object.assign(new Error('Network Error'), { isAxiosError: true })
// An answer outside 2xx, its body as text (the client reads answers as text).
const httpError = (status, body) =>
  Object.assign(new Error(`Request failed with status code ${status}`), { isAxiosError: true, response: { status, data: JSON.stringify(body) } })

// answer(method, url, config) gives the envelope, or throws.
function setup({ answer = () => ({ code: 200, msg: '', data: null }), stored = {} } = {}) {
  const calls = []
  const respond = (method) =>
    vi.fn(async (url, ...rest) => {
      const [body, config] = method === 'get' ? [undefined, rest[0]] : rest
      calls.push({ method, url, body, config })
      return { data: await answer(method, url, { body, config }) }
    })
  const http = { get: respond('get'), post: respond('post'), put: respond('put') }
  const values = new Map(Object.entries(stored))
  const storage = { get: (key) => (values.has(key) ? values.get(key) : null), set: vi.fn((key, value) => values.set(key, String(value))) }
  const logout = vi.fn(async () => true)
  const user = createCurrentUser({ storage })
  const repo = createAuthRepository({ http, storage, user, getClientId: () => 'client-1', logout })
  return { repo, calls, values, storage, logout }
}

describe('registration switches', () => {
  it.each([
    [{ registerUser: true, registerEmail: 1, registerSms: 'x', registerInviteCode: {}, inviteRequired: [] }, [true, true, true, true, true]],
    // The texts "0" and "false" open a switch: only false, 0, "", null and absence close it.
    [{ registerUser: '0', registerEmail: 'false', registerSms: false, registerInviteCode: 0, inviteRequired: '' }, [true, true, false, false, false]],
    [{ registerUser: null }, [false, false, false, false, false]],
  ])('%# reads %j', async (data, expected) => {
    const { repo } = setup({ answer: () => ({ code: 200, data }) })
    const config = await repo.getRegisterConfig(true)
    expect([config.registerUser, config.registerEmail, config.registerSms, config.registerInviteCode, config.inviteRequired]).toEqual(expected)
  })

  it.each([
    ['a cached copy that keeps registration closed is given', { registerUser: false, registerSms: true }, { ...CLOSED, registerSms: true }],
    ['a cached copy that opens registration is not', { registerUser: true, registerSms: true }, CLOSED],
    ['nor one whose switch is the text "0", which opens it', { registerUser: '0' }, CLOSED],
  ])('without the server: %s', async (_, cached, expected) => {
    const text = JSON.stringify(cached)
    const { repo, values } = setup({ answer: () => Promise.reject(networkError()), stored: { register_prefetch_config: text } })
    expect(await repo.getRegisterConfig(true)).toEqual(expected)
    // Nothing is stored on a failure.
    expect(values.get('register_prefetch_config')).toBe(text)
  })

  it('without the server or a readable cache: every switch off', async () => {
    for (const stored of [{}, { register_prefetch_config: '{not json' }, { register_prefetch_config: '[false]' }]) {
      const { repo } = setup({ answer: () => ({ code: 500, msg: '维护中' }), stored })
      expect(await repo.getRegisterConfig(true)).toEqual(CLOSED)
    }
  })

  it('holds the last fresh load, and a call that is not fresh writes it back without a request', async () => {
    let registerUser = true
    const { repo, calls, values } = setup({ answer: () => ({ code: 200, data: { registerUser } }) })
    expect((await repo.getRegisterConfig(false)).registerUser).toBe(true)
    registerUser = false
    values.delete('register_prefetch_config')
    expect((await repo.getRegisterConfig()).registerUser).toBe(true)
    expect(JSON.parse(values.get('register_prefetch_config')).registerUser).toBe(true)
    expect(calls).toHaveLength(1)
    expect((await repo.getRegisterConfig(true)).registerUser).toBe(false)
    expect(calls).toHaveLength(2)
  })
})

describe('image captcha', () => {
  it.each([
    ['absent', { img: 'iVBOR', uuid: 'u1' }, true],
    ['null', { captchaEnabled: null, img: 'iVBOR', uuid: 'u1' }, true],
    ['false', { captchaEnabled: false }, false],
  ])('counts a captchaEnabled that is %s as %s, and caches what it read', async (_, data, enabled) => {
    const { repo, values } = setup({ answer: () => ({ code: 200, data }) })
    const captcha = await repo.getCodeImg()
    expect(captcha).toEqual({ captchaEnabled: enabled, imgBase64: data.img ?? '', uuid: data.uuid ?? '' })
    expect(JSON.parse(values.get('register_prefetch_captcha'))).toEqual(captcha)
  })

  it('reads the members from the answer itself when it has no data', async () => {
    const { repo } = setup({ answer: () => ({ code: 200, msg: '操作成功', captchaEnabled: true, img: 'iVBOR', uuid: 'u2' }) })
    expect(await repo.getCodeImg()).toEqual({ captchaEnabled: true, imgBase64: 'iVBOR', uuid: 'u2' })
  })

  it('gives the cached captcha when the server cannot be reached, else the failure', async () => {
    const cached = JSON.stringify({ imgBase64: 'old', uuid: 'u0' })
    const offline = setup({ answer: () => Promise.reject(networkError()), stored: { register_prefetch_captcha: cached } })
    expect(await offline.repo.getCodeImg()).toEqual({ captchaEnabled: true, imgBase64: 'old', uuid: 'u0' })
    expect(offline.values.get('register_prefetch_captcha')).toBe(cached)

    for (const stored of [{}, { register_prefetch_captcha: 'garbage' }]) {
      await expect(setup({ answer: () => Promise.reject(networkError()), stored }).repo.getCodeImg()).rejects.toThrow('获取验证码失败')
    }
    await expect(setup({ answer: () => ({ code: 500, msg: '验证码服务异常' }) }).repo.getCodeImg()).rejects.toThrow('验证码服务异常')
  })
})

describe('token exchanges', () => {
  it('post each grant encrypted with the client id', async () => {
    const { repo, calls } = setup({ answer: () => ({ code: 200, data: {} }) })
    await repo.login('demo', ' pw ', 'yes', '1234', 'u1')
    await repo.smsLogin('13800000001', '123456')
    await repo.exchangeScanLoginToken('sid1', 'secret1')
    expect(calls.map(({ method, url, body, config }) => [method, url, body, config.headers.isEncrypt])).toEqual([
      [
        'post',
        '/auth/login',
        { username: 'demo', password: ' pw ', rememberMe: false, code: '1234', uuid: 'u1', grantType: 'frontendPassword', clientId: 'client-1' },
        'true',
      ],
      ['post', '/auth/login', { phonenumber: '13800000001', smsCode: '123456', grantType: 'frontendSms', clientId: 'client-1' }, 'true'],
      ['post', '/auth/login', { sid: 'sid1', secret: 'secret1', grantType: 'frontendScanLogin', clientId: 'client-1' }, 'true'],
    ])
  })

  it.each([
    [
      'all four',
      { access_token: 'a', refresh_token: 'r', user_sig: 's', im_user_id: 'u1' },
      '登录成功',
      { accessToken: 'a', refreshToken: 'r', userSig: 's', imUserId: 'u1' },
    ],
    ['imUserId in its other spelling', { access_token: 'a', imUserId: 'u2' }, '', { accessToken: 'a', refreshToken: '', imUserId: 'u2' }],
    [
      'an empty or zero chat credential as absent',
      { access_token: ' a ', user_sig: '', im_user_id: 0, imUserId: 'u3' },
      '  ',
      { accessToken: ' a ', refreshToken: '', imUserId: 'u3' },
    ],
    ['a numeric chat user id as text', { im_user_id: 1001, user_sig: 0 }, '欢迎回来', { accessToken: '', refreshToken: '', imUserId: '1001' }],
  ])('read %s', async (_, data, msg, expected) => {
    const { repo } = setup({ answer: () => ({ code: 200, msg, data }) })
    expect(await repo.login('demo', 'pw', false, '', '')).toEqual({ ...expected, message: msg.trim() ? msg : '登录成功' })
  })

  it.each([
    ['login', (repo) => repo.login('demo', 'pw', false, '', ''), '登录失败'],
    ['smsLogin', (repo) => repo.smsLogin('13800000001', '1'), '验证码登录失败'],
    ['exchangeScanLoginToken', (repo) => repo.exchangeScanLoginToken('s', 'x'), '扫码登录失败'],
    ['createScanLoginSession', (repo) => repo.createScanLoginSession('desktop', 'n'), '创建扫码会话失败'],
    ['getScanLoginStatus', (repo) => repo.getScanLoginStatus('s', 'x'), '获取扫码状态失败'],
    ['forgotResetPassword', (repo) => repo.forgotResetPassword('13800000001', '1', 'pw1234'), '重置密码失败'],
  ])('%s fails with the server message, else its own text', async (_, call, fallback) => {
    const failures = [
      [{ code: 500, msg: '账号已冻结' }, '账号已冻结'],
      [{ code: 500, msg: ' ' }, fallback],
      [{ code: '200', msg: '' }, fallback],
      [null, fallback],
      [Promise.reject(networkError()), fallback],
      [Promise.reject(httpError(400, { code: 400, msg: '参数 phonenumber 无效' })), '参数 phonenumber 无效'],
      [Promise.reject(httpError(502, '')), fallback],
    ]
    for (const [answer, message] of failures) {
      const { repo } = setup({ answer: () => answer })
      const failure = await call(repo).catch((error) => error)
      expect(failure).toBeInstanceOf(Error)
      expect(failure.message).toBe(message)
      // Nothing of the request (secrets in its query or body) rides along.
      expect([failure.cause, failure.config, failure.response]).toEqual([undefined, undefined, undefined])
    }
  })
})

describe('scan sessions, SMS codes and reset', () => {
  it('read scan sessions and their status', async () => {
    const { repo, calls } = setup({
      answer: (method) =>
        method === 'post'
          ? { code: 200, data: { sid: 's1', secret: 'k1', qrUrl: 'quillo://scan-login?sid=s1', expireAt: '1700000000000' } }
          : { code: 0, data: { sid: 's1', status: 'confirmed', confirmed_user_id: '1930000000000000001', expireAt: 1700000000000.7 } },
    })
    expect(await repo.createScanLoginSession('desktop', '奎洛桌面端')).toEqual({
      sid: 's1',
      secret: 'k1',
      qrUrl: 'quillo://scan-login?sid=s1',
      expireAtMs: 1700000000000,
    })
    expect(await repo.getScanLoginStatus('s1', 'k1')).toEqual({
      sid: 's1',
      status: 'confirmed',
      confirmedUserId: '1930000000000000001',
      expireAtMs: 1700000000000,
    })
    expect(calls.map(({ method, url, body, config }) => [method, url, body ?? config?.params, config?.headers?.isEncrypt])).toEqual([
      ['post', '/app/scanLogin/session', { clientType: 'desktop', clientName: '奎洛桌面端' }, undefined],
      ['get', '/app/scanLogin/status', { sid: 's1', secret: 'k1' }, undefined],
    ])
  })

  it('reads a status without a confirmed user, and integers from anything', async () => {
    for (const [expireAt, expireAtMs] of [
      ['12.9', 12],
      [-3.5, -3],
      ['abc', 0],
      [null, 0],
      [Number.NaN, 0],
    ]) {
      const { repo } = setup({ answer: () => ({ code: 200, data: { status: 'created', confirmedUserId: null, expireAt } }) })
      expect(await repo.getScanLoginStatus('s', 'k')).toEqual({ sid: '', status: 'created', confirmedUserId: null, expireAtMs })
    }
  })

  it('send an SMS code with the captcha only when given, and answer the trimmed message', async () => {
    const { repo, calls } = setup({ answer: () => ({ code: 200, msg: ' 验证码已发送 ' }) })
    expect(await repo.sendSmsCode('13800000001', 'login', '', '', '发送登录验证码失败')).toBe('验证码已发送')
    await repo.sendSmsCode('13800000001', 'forgot', 'u1', '1234')
    expect(calls.map((call) => call.config.params)).toEqual([
      { phonenumber: '13800000001', type: 'login' },
      { phonenumber: '13800000001', type: 'forgot', uuid: 'u1', code: '1234' },
    ])
    const silent = setup({ answer: () => ({ code: 200 }) })
    expect(await silent.repo.sendSmsCode('13800000001', 'login')).toBe('')
    const refused = setup({ answer: () => ({ code: 500, msg: '' }) })
    await expect(refused.repo.sendSmsCode('13800000001', 'login', '', '', '发送登录/注册验证码失败')).rejects.toThrow('发送登录/注册验证码失败')
    await expect(refused.repo.sendSmsCode('13800000001', 'login')).rejects.toThrow('发送短信验证码失败')
  })

  it('reset the password with a plain body', async () => {
    const { repo, calls } = setup({ answer: () => ({ code: 200, msg: '' }) })
    expect(await repo.forgotResetPassword('13800000001', '123456', 'new pass')).toBe('密码重置成功')
    expect(calls).toEqual([
      {
        method: 'put',
        url: '/app/user/security/password/forgot',
        body: { phonenumber: '13800000001', smsCode: '123456', newPassword: 'new pass' },
        config: undefined,
      },
    ])
  })
})

describe('stored credentials and user ids', () => {
  it('saveLoginResult writes the tokens always and the chat credentials only when present', () => {
    const { repo, values } = setup({ stored: { user_sig: 'old-sig', im_user_id: 'u-old' } })
    repo.saveLoginResult({ accessToken: 'a', refreshToken: '', imUserId: 'u-new' })
    expect(Object.fromEntries(values)).toEqual({ access_token: 'a', refresh_token: '', user_sig: 'old-sig', im_user_id: 'u-new' })
    repo.saveLoginResult({ accessToken: 'b', refreshToken: 'r', userSig: 's', imUserId: 'u' })
    expect(Object.fromEntries(values)).toEqual({ access_token: 'b', refresh_token: 'r', user_sig: 's', im_user_id: 'u' })
  })

  it.each([
    [{ imUserId: ' ', im_user_id: ' u1 ', uid: 'x' }, 'u1', 'x'],
    [{ imUid: 'a', im_uid: 'b', id: 7 }, 'a', '7'],
    [{ uid: 42, userId: 'y' }, '42', 'y'],
    [{ userId: 'y', id: '1930000000000000001' }, 'y', '1930000000000000001'],
    [{ user_id: 'z' }, null, 'z'],
    [{ id: '' }, null, null],
    [null, null, null],
    ['{"id":1}', null, null],
  ])('%# resolves the chat user id and user id of %j', (info, imUserId, userId) => {
    expect(resolveImUserIdFromUserInfo(info)).toBe(imUserId)
    expect(resolveUserIdFromUserInfo(info)).toBe(userId)
  })
})
