// @vitest-environment node
// The sign-in repository against the stand-in marketplace over loopback HTTP: each way of
// signing in, with the codes read through the stand-in's admin API, and the password reset.
import { describe, expect, it } from 'vitest'
import { CLIENT_ID, DEMO_PASSWORD, createShellStore, openWindow, useStandin } from '../../../test/standin.js'
import { createAuthRepository } from '../authRepository.js'

const DEMO_PHONE = '13800000001'

const env = useStandin()

function signInWindow() {
  const shell = createShellStore()
  const win = openWindow(shell, { baseUrls: [env.standin.origin] })
  const repo = createAuthRepository({ http: win.http, storage: win.storage, user: win.user, getClientId: () => CLIENT_ID, logout: win.client.logout })
  return { shell, win, repo }
}

// Completes a sign-in as the sign-in view does, and answers the user record.
async function complete({ repo, win }, result) {
  repo.saveLoginResult(result)
  return win.user.refreshUser()
}

describe('signing in against the stand-in', () => {
  it('with a password and the image captcha', async () => {
    await env.admin.signin.setCaptchaEnabled(true)
    const { repo, shell, win } = signInWindow()
    const wrong = await repo.getCodeImg()
    expect(wrong.captchaEnabled).toBe(true)
    expect(Buffer.from(wrong.imgBase64, 'base64').subarray(1, 4).toString()).toBe('PNG')
    const { code } = await env.admin.signin.captcha(wrong.uuid)
    await expect(repo.login('demo', DEMO_PASSWORD, false, code === '0000' ? '1111' : '0000', wrong.uuid)).rejects.toThrow('验证码错误')

    const captcha = await repo.getCodeImg()
    const result = await repo.login(' demo ', DEMO_PASSWORD, false, (await env.admin.signin.captcha(captcha.uuid)).code, captcha.uuid)
    expect(result).toMatchObject({ imUserId: 'u1930000000000000001', message: '登录成功' })
    expect(result.userSig).toBeTruthy()

    const info = await complete({ repo, win }, result)
    expect(info.username).toBe('demo')
    // Every digit of the user id survives the answer's parsing.
    expect(repo.resolveUserIdFromUserInfo(info)).toBe('1930000000000000001')
    expect(JSON.parse(shell.get('user_info_cache')).phonenumber).toBe(DEMO_PHONE)
    expect(shell.get('user_sig')).toBe(result.userSig)
  })

  it('with an SMS code, sent once a minute', async () => {
    const { repo, win } = signInWindow()
    expect(await repo.sendSmsCode(DEMO_PHONE, 'login', '', '', '发送登录验证码失败')).toBe('验证码已发送')
    await expect(repo.sendSmsCode(DEMO_PHONE, 'login')).rejects.toThrow('发送过于频繁，请60秒后再试')
    await expect(repo.smsLogin(DEMO_PHONE, '')).rejects.toThrow('短信验证码错误')

    const result = await repo.smsLogin(DEMO_PHONE, (await env.admin.sms.code(DEMO_PHONE, 'login')).code)
    expect(result.imUserId).toBe('u1930000000000000001')
    expect((await complete({ repo, win }, result)).nickname).toBe('演示玩家')
  })

  it('with a scan session confirmed on the phone', async () => {
    const { repo, win } = signInWindow()
    const session = await repo.createScanLoginSession('desktop', '奎洛桌面端')
    expect(session.expireAtMs).toBeGreaterThan(Date.now())
    expect(await repo.getScanLoginStatus(session.sid, session.secret)).toEqual({
      sid: session.sid,
      status: 'created',
      confirmedUserId: null,
      expireAtMs: session.expireAtMs,
    })
    await expect(repo.getScanLoginStatus(session.sid, 'not-the-secret')).rejects.toThrow('扫码会话不存在或已失效')

    const [listed] = await env.admin.signin.scanSessions()
    await env.admin.signin.confirmScan(listed.sid, 'demo2')
    expect(await repo.getScanLoginStatus(session.sid, session.secret)).toMatchObject({ status: 'confirmed', confirmedUserId: '1930000000000000002' })

    const result = await repo.exchangeScanLoginToken(session.sid, session.secret)
    expect(result.imUserId).toBe('u1930000000000000002')
    expect((await complete({ repo, win }, result)).username).toBe('demo2')
    expect((await repo.getScanLoginStatus(session.sid, session.secret)).status).toBe('consumed')
    await expect(repo.exchangeScanLoginToken(session.sid, session.secret)).rejects.toThrow('二维码已使用，请刷新后重试')
  })

  it('with a new password after the forgotten-password reset, and no longer the old one', async () => {
    const { repo } = signInWindow()
    await repo.sendSmsCode(DEMO_PHONE, 'forgot')
    const { code } = await env.admin.sms.code(DEMO_PHONE, 'forgot')
    await expect(repo.forgotResetPassword(DEMO_PHONE, code, '12345')).rejects.toThrow('参数 newPassword 无效')
    expect(await repo.forgotResetPassword(DEMO_PHONE, code, 'brand-new-pw')).toBe('密码重置成功')

    await expect(repo.login('demo', DEMO_PASSWORD, false, '', '')).rejects.toThrow('账号或密码错误')
    expect((await repo.login(DEMO_PHONE, 'brand-new-pw', false, '', '')).imUserId).toBe('u1930000000000000001')
  })
})

describe('registration switches against the stand-in', () => {
  it('follows the stand-in, and closes registration when it cannot be asked', async () => {
    const { repo } = signInWindow()
    expect(await repo.getRegisterConfig(true)).toEqual({
      registerUser: true,
      registerEmail: false,
      registerSms: true,
      registerInviteCode: false,
      inviteRequired: false,
    })
    await env.admin.signin.setRegisterConfig({ registerUser: false, registerEmail: true })
    expect((await repo.getRegisterConfig(true)).registerEmail).toBe(true)

    await env.admin.setFault('auth.registerConfig', { status: 503 })
    await env.admin.signin.setRegisterConfig({ registerUser: true })
    // The cached copy kept registration closed, so it stands in.
    expect(await repo.getRegisterConfig(true)).toEqual({
      registerUser: false,
      registerEmail: true,
      registerSms: true,
      registerInviteCode: false,
      inviteRequired: false,
    })
  })
})
