// The server calls of signing in (captcha, registration switches, the three token
// exchanges, scan sessions, SMS codes, the password reset) and the storing of a sign-in's
// tokens through the signed-in user's record (session/currentUser.js), which also holds
// the user record. Sign-out: ends this window's sign-in generation, drops the active
// account's directory entry, tells the server, and removes the sign-in keys whatever the
// server answered.
import { ApiPath } from '../../api/apiPath.js'
import { asObject, checkAuthEnvelope, errorMessage, field, text } from '../../api/envelope.js'
import { getClientId, http, logout } from '../../api/http.js'
import { StorageKeys, storage } from '../../app/storage.js'
import { currentUser } from '../../session/currentUser.js'

export const GrantType = Object.freeze({ password: 'frontendPassword', sms: 'frontendSms', scan: 'frontendScanLogin' })
export const SmsCodeType = Object.freeze({ login: 'login', forgot: 'forgot' })

export const AuthTexts = Object.freeze({
  captchaFailed: '获取验证码失败',
  registerConfigFailed: '获取注册配置失败',
  loginSucceeded: '登录成功',
  loginFailed: '登录失败',
  smsLoginFailed: '验证码登录失败',
  scanSessionFailed: '创建扫码会话失败',
  scanStatusFailed: '获取扫码状态失败',
  scanLoginFailed: '扫码登录失败',
  smsCodeFailed: '发送短信验证码失败',
  passwordResetSucceeded: '密码重置成功',
  passwordResetFailed: '重置密码失败',
})

export const REGISTER_SWITCHES = Object.freeze(['registerUser', 'registerEmail', 'registerSms', 'registerInviteCode', 'inviteRequired'])
const REGISTRATION_CLOSED = Object.freeze(Object.fromEntries(REGISTER_SWITCHES.map((name) => [name, false])))

const IM_USER_ID_FIELDS = ['imUserId', 'im_user_id', 'imUid', 'im_uid', 'uid', 'userId', 'id']
const USER_ID_FIELDS = ['id', 'userId', 'user_id', 'uid']

// ---- readers ----

// Text as given, untrimmed; empty when absent.
const rawText = (value) => (value === null || value === undefined ? '' : String(value))

// A registration switch: false for false, 0, an empty text, null or absence; true for any
// other value, the texts "0" and "false" included.
export function readSwitch(value) {
  return !(value === false || value === 0 || value === '' || value === null || value === undefined)
}

// A finite number cut to its integer part; else the integer parse of its text; 0 when that fails.
export function readInt(value) {
  if (typeof value === 'number' && Number.isFinite(value)) return Math.trunc(value)
  const parsed = Number.parseInt(rawText(value) || '0', 10)
  return Number.isNaN(parsed) ? 0 : parsed
}

// The value's text when it is there and neither empty nor zero; else absent.
function presentText(value) {
  if (value === null || value === undefined || value === 0) return undefined
  const result = rawText(value)
  return result === '' || result === '0' ? undefined : result
}

function firstText(source, fields) {
  const record = asObject(source)
  if (!record) return null
  for (const field of fields) {
    const value = text(record[field])
    if (value) return value
  }
  return null
}

export const resolveImUserIdFromUserInfo = (userInfo) => firstText(userInfo, IM_USER_ID_FIELDS)
export const resolveUserIdFromUserInfo = (userInfo) => firstText(userInfo, USER_ID_FIELDS)

export function readRegisterConfig(source) {
  const record = asObject(source) ?? {}
  return Object.freeze(Object.fromEntries(REGISTER_SWITCHES.map((name) => [name, readSwitch(record[name])])))
}

// { captchaEnabled, imgBase64, uuid } from the server's {captchaEnabled, img, uuid} or
// from the cached form, which names the image `imgBase64`.
export function readCaptcha(source, imageField = 'img') {
  const record = asObject(source) ?? {}
  const enabled = record.captchaEnabled
  return Object.freeze({
    captchaEnabled: enabled === null || enabled === undefined ? true : readSwitch(enabled),
    imgBase64: rawText(record[imageField]),
    uuid: rawText(record.uuid),
  })
}

export function readLoginResult(source) {
  const data = asObject(source) ?? {}
  const result = { accessToken: rawText(data.access_token), refreshToken: rawText(data.refresh_token) }
  const userSig = presentText(data.user_sig)
  const imUserId = presentText(data.im_user_id) ?? presentText(data.imUserId)
  if (userSig !== undefined) result.userSig = userSig
  if (imUserId !== undefined) result.imUserId = imUserId
  return result
}

export function readScanSession(source) {
  const data = asObject(source) ?? {}
  return Object.freeze({ sid: rawText(data.sid), secret: rawText(data.secret), qrUrl: rawText(data.qrUrl), expireAtMs: readInt(data.expireAt) })
}

export function readScanStatus(source) {
  const data = asObject(source) ?? {}
  const confirmed = field(data, 'confirmedUserId')
  return Object.freeze({
    sid: rawText(data.sid),
    status: rawText(data.status),
    confirmedUserId: confirmed === null || confirmed === undefined ? null : rawText(confirmed),
    expireAtMs: readInt(data.expireAt),
  })
}

function parseStored(value) {
  if (typeof value !== 'string' || value === '') return null
  try {
    return asObject(JSON.parse(value))
  } catch {
    return null
  }
}

// The server's message of a success when it says something, else the operation's own.
const successMessage = (body, fallback) => (typeof body.msg === 'string' && body.msg.trim() ? body.msg : fallback)

/**
 * deps (the page's own by default):
 *   http                 this window's API client
 *   storage              the key/value mirror (get, set): the cached captcha and switches
 *   user                 the signed-in user's record (credentials.save)
 *   getClientId()        the platform's client id
 *   logout()             the request layer's sign-out
 */
export function createAuthRepository(deps = {}) {
  const {
    http: api,
    storage: store,
    user,
    getClientId: clientId,
    logout: signOut,
  } = {
    http,
    storage,
    user: currentUser,
    getClientId,
    logout,
    ...deps,
  }
  // Held for the page's life after the first fresh load, successful or not.
  let heldRegisterConfig = null

  // The envelope of a request that passed the check. A failure of the request itself
  // becomes an Error with the server's message, or `fallback` where it says nothing
  // useful. The client's error is not kept: its request config holds the scan secret or
  // a new password, which must not reach a log through whoever prints the error.
  async function request(send, fallback) {
    let response
    try {
      response = await send()
    } catch (error) {
      // A request that got no answer (time-out, no network) says nothing the user can use.
      const unanswered = error?.isAxiosError === true && !error.response
      // eslint-disable-next-line preserve-caught-error -- its config holds secrets (above)
      throw new Error(unanswered ? fallback : errorMessage(error, fallback))
    }
    return checkAuthEnvelope(response.data, fallback)
  }

  const encrypted = { headers: { isEncrypt: 'true' } }

  async function exchange(body, fallback) {
    const envelope = await request(() => api.post(ApiPath.authLogin, { ...body, clientId: clientId() }, encrypted), fallback)
    return { ...readLoginResult(envelope.data), message: successMessage(envelope, AuthTexts.loginSucceeded) }
  }

  async function getCodeImg() {
    try {
      const envelope = await request(() => api.get(ApiPath.authCode), AuthTexts.captchaFailed)
      // The captcha's members come in `data`; an answer without it carries them itself.
      const captcha = readCaptcha(asObject(envelope.data) ?? envelope)
      store.set(StorageKeys.registerPrefetchCaptcha, JSON.stringify(captcha))
      return captcha
    } catch (error) {
      const cached = parseStored(store.get(StorageKeys.registerPrefetchCaptcha))
      if (cached) return readCaptcha(cached, 'imgBase64')
      throw error
    }
  }

  async function getRegisterConfig(fresh = false) {
    if (!fresh && heldRegisterConfig) {
      store.set(StorageKeys.registerPrefetchConfig, JSON.stringify(heldRegisterConfig))
      return heldRegisterConfig
    }
    try {
      const envelope = await request(() => api.get(ApiPath.authRegisterConfig), AuthTexts.registerConfigFailed)
      heldRegisterConfig = readRegisterConfig(envelope.data)
      store.set(StorageKeys.registerPrefetchConfig, JSON.stringify(heldRegisterConfig))
    } catch {
      // A failure never opens registration: only a cached copy that keeps it closed counts.
      const cached = parseStored(store.get(StorageKeys.registerPrefetchConfig))
      heldRegisterConfig = cached && !readSwitch(cached.registerUser) ? readRegisterConfig(cached) : REGISTRATION_CLOSED
    }
    return heldRegisterConfig
  }

  function login(username, password, rememberMe, code, uuid) {
    return exchange({ username, password, rememberMe: rememberMe === true, code, uuid, grantType: GrantType.password }, AuthTexts.loginFailed)
  }

  function smsLogin(phonenumber, smsCode) {
    return exchange({ phonenumber, smsCode, grantType: GrantType.sms }, AuthTexts.smsLoginFailed)
  }

  function exchangeScanLoginToken(sid, secret) {
    return exchange({ sid, secret, grantType: GrantType.scan }, AuthTexts.scanLoginFailed)
  }

  async function createScanLoginSession(clientType, clientName) {
    const envelope = await request(() => api.post(ApiPath.appScanLoginSession, { clientType, clientName }), AuthTexts.scanSessionFailed)
    return readScanSession(envelope.data)
  }

  async function getScanLoginStatus(sid, secret) {
    const envelope = await request(() => api.get(ApiPath.appScanLoginStatus, { params: { sid, secret } }), AuthTexts.scanStatusFailed)
    return readScanStatus(envelope.data)
  }

  async function sendSmsCode(phonenumber, type, captchaId, captchaCode, fallback = AuthTexts.smsCodeFailed) {
    const params = { phonenumber, type }
    if (text(captchaId)) params.uuid = captchaId
    if (text(captchaCode)) params.code = captchaCode
    const envelope = await request(() => api.get(ApiPath.smsCode, { params }), text(fallback) ? fallback : AuthTexts.smsCodeFailed)
    return text(envelope.msg)
  }

  async function forgotResetPassword(phonenumber, smsCode, newPassword) {
    const envelope = await request(() => api.put(ApiPath.appUserSecurityPasswordForgot, { phonenumber, smsCode, newPassword }), AuthTexts.passwordResetFailed)
    return successMessage(envelope, AuthTexts.passwordResetSucceeded)
  }

  // The tokens always; a result without a chat signature or chat user id leaves the
  // stored ones as they are.
  function saveLoginResult(result) {
    user.credentials.save({
      accessToken: rawText(result?.accessToken),
      refreshToken: rawText(result?.refreshToken),
      userSig: result?.userSig,
      imUserId: result?.imUserId,
    })
  }

  return Object.freeze({
    getCodeImg,
    getRegisterConfig,
    login,
    smsLogin,
    exchangeScanLoginToken,
    createScanLoginSession,
    getScanLoginStatus,
    sendSmsCode,
    forgotResetPassword,
    saveLoginResult,
    resolveImUserIdFromUserInfo,
    resolveUserIdFromUserInfo,
    logout: () => signOut(),
  })
}

export const authRepository = createAuthRepository()
