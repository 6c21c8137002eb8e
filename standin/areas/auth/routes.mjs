// Signing in: the image captcha, the registration switches, the three token exchanges
// (password, SMS code, confirmed scan session), refresh (rotating), sign-out and the
// forgotten-password reset.
import { route } from '../../route.mjs'
import { SCAN_SESSION_UNKNOWN } from '../scanLogin/state.mjs'
import { captchaRefusal, PHONE_NOT_REGISTERED } from './captcha.mjs'
import { httpRefusal, ok, Refusal } from '../../envelope.mjs'
import { SmsCheck, SmsPurpose } from '../sms/state.mjs'
import { bearerToken } from '../../state.mjs'
import { noQuery } from '../../schema.mjs'

const text = { type: 'string' }

// Every grant type's members in one body; each grant requires its own.
const grant = (grantType, required) => ({ if: { required: ['grantType'], properties: { grantType: { const: grantType } } }, then: { required } })
const loginBody = {
  type: 'object',
  required: ['clientId', 'grantType'],
  properties: {
    clientId: text,
    grantType: text,
    username: text,
    password: text,
    rememberMe: { type: 'boolean' },
    code: text,
    uuid: text,
    phonenumber: text,
    smsCode: text,
    sid: text,
    secret: text,
  },
  additionalProperties: false,
  allOf: [grant('frontendPassword', ['username', 'password']), grant('frontendSms', ['phonenumber', 'smsCode']), grant('frontendScanLogin', ['sid', 'secret'])],
}

const refreshBody = {
  type: 'object',
  required: ['refresh_token', 'client_id'],
  properties: { refresh_token: text, client_id: text },
  additionalProperties: false,
}

// The client posts no body when it holds no refresh token.
const logoutBody = {
  type: ['object', 'null'],
  properties: { refresh_token: text },
  additionalProperties: false,
}

const forgotBody = {
  type: 'object',
  required: ['phonenumber', 'smsCode', 'newPassword'],
  properties: {
    phonenumber: { type: 'string', pattern: '^1[3-9][0-9]{9}$' },
    smsCode: { type: 'string', minLength: 1, maxLength: 16 },
    newPassword: { type: 'string', minLength: 6, maxLength: 32 },
  },
  additionalProperties: false,
}

const SMS_REFUSALS = {
  [SmsCheck.blank]: '短信验证码错误',
  [SmsCheck.missing]: '短信验证码已失效，请重新获取',
  [SmsCheck.expired]: '短信验证码已过期，请重新获取',
  [SmsCheck.wrong]: '短信验证码错误',
  [SmsCheck.tooMany]: '短信验证码错误次数过多，请重新获取',
}

// The refusal's text, or null with the code spent.
const smsRefusal = (smsCodes, phonenumber, purpose, code) => {
  const check = smsCodes.redeem([[phonenumber, purpose, code]])
  return check === SmsCheck.ok ? null : SMS_REFUSALS[check]
}

const SCAN_REFUSALS = {
  created: '扫码登录尚未确认',
  cancelled: '已在手机上取消登录',
  expired: '二维码已过期，请刷新后重试',
  consumed: '二维码已使用，请刷新后重试',
}

export default async function authRoutes(app, { settings, state }) {
  const clientAllowed = (clientId) => settings.clientIds.length === 0 || settings.clientIds.includes(clientId)

  function credentials(account, issued) {
    return {
      access_token: issued.accessToken,
      refresh_token: issued.refreshToken,
      expire_in: Math.floor(state.tokens.accessTtlMs / 1000),
      refresh_expire_in: Math.floor(state.tokens.refreshTtlMs / 1000),
      user_sig: state.chat.admin.issueSig(account.imUserId),
      im_user_id: account.imUserId,
    }
  }

  app.get('/auth/code', route('auth.code', { querystring: noQuery }, { signedIn: false }), async () => {
    if (!state.captcha.enabled) return ok({ captchaEnabled: false })
    return ok({ captchaEnabled: true, ...state.captcha.issue() })
  })

  app.get('/auth/register/config', route('auth.registerConfig', { querystring: noQuery }, { signedIn: false }), async () => ok({ ...state.registerConfig }))

  // Each grant: the account signing in, or the refusal's text.
  const grants = {
    frontendPassword(body) {
      const refusal = captchaRefusal(state.captcha, body.uuid, body.code)
      if (refusal) return refusal
      return state.accounts.verify(body.username.trim(), body.password) ?? '账号或密码错误'
    },
    frontendSms(body) {
      const phonenumber = body.phonenumber.trim()
      const refusal = smsRefusal(state.smsCodes, phonenumber, SmsPurpose.login, body.smsCode)
      if (refusal) return refusal
      // The code went out only to known numbers or while registration was open.
      return state.accounts.byPhone(phonenumber) ?? (state.registerConfig.registerUser ? state.accounts.registerPhone(phonenumber) : PHONE_NOT_REGISTERED)
    },
    frontendScanLogin(body) {
      const consumed = state.scanLogin.consume(body.sid, body.secret)
      if (!consumed.userId) return SCAN_REFUSALS[consumed.refused] ?? SCAN_SESSION_UNKNOWN
      return state.accounts.byId(BigInt(consumed.userId)) ?? '账号不存在'
    },
  }

  app.post('/auth/login', route('auth.login', { body: loginBody }, { encrypted: true, signedIn: false }), async (request) => {
    const body = request.body
    if (!clientAllowed(body.clientId)) throw new Refusal(500, '客户端不存在')
    if (!Object.hasOwn(grants, body.grantType)) throw new Refusal(500, '不支持的登录方式')
    const account = grants[body.grantType](body)
    if (typeof account === 'string') throw new Refusal(500, account)
    return ok(credentials(account, state.tokens.issue(account.id)), '登录成功')
  })

  app.post('/auth/refresh', route('auth.refresh', { body: refreshBody }, { encrypted: true, signedIn: false }), async (request) => {
    const body = request.body
    if (!clientAllowed(body.client_id)) throw new Refusal(500, '客户端不存在')
    const rotated = state.tokens.rotate(body.refresh_token)
    const account = rotated && state.accounts.byId(rotated.userId)
    if (!account) throw httpRefusal(401, '登录状态已失效，请重新登录')
    return ok(credentials(account, rotated))
  })

  app.post('/auth/logout', route('auth.logout', { body: logoutBody }, { signedIn: false }), async (request) => {
    state.tokens.revokeAccess(bearerToken(request.headers.authorization))
    if (request.body?.refresh_token) state.tokens.revokeRefresh(request.body.refresh_token)
    return ok(null, '退出成功')
  })

  // Before any sign-in: the SMS code of type "forgot" proves the phone. Every sign-in of
  // the account ends with the old password.
  app.put('/app/user/security/password/forgot', route('user.forgotPassword', { body: forgotBody }, { signedIn: false }), async (request) => {
    const { phonenumber, smsCode, newPassword } = request.body
    const account = state.accounts.byPhone(phonenumber)
    if (!account) throw new Refusal(500, PHONE_NOT_REGISTERED)
    const refusal = smsRefusal(state.smsCodes, phonenumber, SmsPurpose.forgot, smsCode)
    if (refusal) throw new Refusal(500, refusal)
    state.accounts.setPassword(account, newPassword)
    state.tokens.revokeUser(account.id)
    return ok(null, '密码重置成功')
  })
}
