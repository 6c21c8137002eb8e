// The calls that protect an account: the verification policy, SMS codes, the image
// captcha, the bound phone, the login and fund passwords, the wallet and identity status
// (read through session/walletStatus.js),
// and the account's cancellation. Every failure becomes a ApiError carrying
// the server's message or the operation's fixed text.
import { ApiPath } from '../../api/apiPath.js'
import { http } from '../../api/http.js'
import { ApiError, asObject, decodeData, envelopeBody, serverTime, text, toApiError } from '../../api/envelope.js'
import { isPlainObject } from '../../api/payload.js'
import { WALLET_STATUS_FALLBACK, WALLET_STATUS_PATH, loadWalletStatus, stateOf } from '../../session/walletStatus.js'

// Paths of this repository that the endpoint catalogue does not name.
export const SecurityPath = Object.freeze({
  captcha: ApiPath.authCode,
  smsCode: ApiPath.smsCode,
  verifyPolicy: ApiPath.appUserSecurityVerifyPolicy,
  phoneSmsCode: '/app/user/security/phone/smsCode',
  phone: '/app/user/security/phone',
  passwordSmsCode: '/app/user/security/password/smsCode',
  password: '/app/user/security/password',
  fundPasswordSmsCode: '/app/user/security/fundPassword/smsCode',
  fundPassword: '/app/user/security/fundPassword',
  walletStatus: WALLET_STATUS_PATH,
  cancelSmsCode: '/app/setting/cancel/smsCode',
  cancel: '/app/setting/cancel',
  cancelRevoke: '/app/setting/cancel/revoke',
})

export const SecurityFallback = Object.freeze({
  loadPolicy: '获取安全验证策略失败',
  sendCurrentPhoneCode: '发送原手机号验证码失败',
  sendPasswordCode: '发送登录密码验证码失败',
  sendFundPasswordCode: '发送资金密码验证码失败',
  loadCaptcha: '获取验证码失败',
  sendPhoneCode: '发送短信验证码失败',
  updatePhone: '更新手机号失败',
  updatePassword: '修改登录密码失败',
  updateFundPassword: '设置或修改资金密码失败',
  loadWalletStatus: WALLET_STATUS_FALLBACK,
  requestCancelSmsCode: '发送注销验证码失败',
  applyAccountCancel: '提交注销申请失败',
  loadAccountCancelStatus: '查询注销申请失败',
  withdrawAccountCancel: '撤销注销申请失败',
})

// ---- the server's values and what they mean ----

export const VerifyMode = Object.freeze({ sms: 'sms', smsLoginPassword: 'sms_login_password' })

export function verifyModeOf(value) {
  return text(value).toLowerCase() === VerifyMode.smsLoginPassword ? VerifyMode.smsLoginPassword : VerifyMode.sms
}

const CANCEL_STATES = {
  '': 'none',
  none: 'none',
  applied: 'applied',
  pending: 'applied',
  approved: 'approved',
  rejected: 'rejected',
  withdrawn: 'withdrawn',
  canceled: 'withdrawn',
  cancelled: 'withdrawn',
}

export const cancelStateOf = (value) => stateOf(CANCEL_STATES, text(value).toLowerCase())

export function verifyPolicyFrom(data) {
  const source = asObject(data) ?? {}
  return {
    phoneUpdate: verifyModeOf(source.phoneUpdateVerifyMode),
    passwordUpdate: verifyModeOf(text(source.passwordUpdateVerifyMode) || source.passwordVerifyMode),
    fundPassword: verifyModeOf(source.fundPasswordVerifyMode),
    forgotPassword: verifyModeOf(source.forgotPasswordVerifyMode),
    forgotFundPassword: verifyModeOf(source.forgotFundPasswordVerifyMode),
  }
}

export const EMPTY_CANCEL_STATUS = Object.freeze({ state: 'none', reason: '', auditNote: '', appliedAt: null })

export function cancelStatusFrom(data) {
  return {
    state: cancelStateOf(data.status),
    reason: text(data.reason),
    auditNote: text(data.auditNote),
    appliedAt: serverTime(data.createTime) ?? serverTime(data.appliedAt),
  }
}

export function captchaFrom(source) {
  return { enabled: source.captchaEnabled !== false, imageBase64: text(source.img), id: text(source.uuid) }
}

// ---- the repository ----

export function createAccountSecurityRepository(http) {
  async function attempt(fallback, work) {
    try {
      return await work()
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const get = async (path, params) => (await http.get(path, params ? { params } : undefined)).data
  // Bodies carrying a password or a code go encrypted; the server refuses them plain.
  const encrypted = { headers: { isEncrypt: 'true' } }
  // The code-sending calls without arguments: a GET whose envelope must succeed.
  const sendCode = (path, fallback) => attempt(fallback, async () => void decodeData(await get(path), fallback))
  const given = (value) => text(value) !== ''

  return {
    loadPolicy: () =>
      attempt(SecurityFallback.loadPolicy, async () => verifyPolicyFrom(decodeData(await get(SecurityPath.verifyPolicy), SecurityFallback.loadPolicy))),

    sendCurrentPhoneCode: () => sendCode(SecurityPath.phoneSmsCode, SecurityFallback.sendCurrentPhoneCode),
    sendPasswordCode: () => sendCode(SecurityPath.passwordSmsCode, SecurityFallback.sendPasswordCode),
    sendFundPasswordCode: () => sendCode(SecurityPath.fundPasswordSmsCode, SecurityFallback.sendFundPasswordCode),

    // The captcha's members may come in the data or beside it.
    loadCaptcha: () =>
      attempt(SecurityFallback.loadCaptcha, async () => {
        const body = envelopeBody(await get(SecurityPath.captcha), SecurityFallback.loadCaptcha)
        return captchaFrom(asObject(body.data) ?? body)
      }),

    sendPhoneCode: (phoneNumber, purpose, captchaId, captchaCode) =>
      attempt(SecurityFallback.sendPhoneCode, async () => {
        const params = { phonenumber: text(phoneNumber), type: text(purpose) }
        if (given(captchaId)) Object.assign(params, { uuid: text(captchaId), code: text(captchaCode) })
        decodeData(await get(SecurityPath.smsCode, params), SecurityFallback.sendPhoneCode)
      }),

    updatePhone: (phoneNumber, newPhoneCode, currentPhoneCode, loginPassword) =>
      attempt(SecurityFallback.updatePhone, async () => {
        const body = { phonenumber: text(phoneNumber), newPhoneCode: text(newPhoneCode) }
        if (given(currentPhoneCode)) body.smsCode = text(currentPhoneCode)
        // The password goes as typed: blanks may be part of it.
        if (typeof loginPassword === 'string' && loginPassword !== '') body.loginPassword = loginPassword
        const data = decodeData((await http.put(SecurityPath.phone, body, encrypted)).data, SecurityFallback.updatePhone)
        return asObject(data) ?? {}
      }),

    updatePassword: (newPassword, smsCode) =>
      attempt(SecurityFallback.updatePassword, async () => {
        decodeData((await http.put(SecurityPath.password, { newPassword, smsCode: text(smsCode) }, encrypted)).data, SecurityFallback.updatePassword)
      }),

    updateFundPassword: (newPassword, confirmPassword, smsCode) =>
      attempt(SecurityFallback.updateFundPassword, async () => {
        const body = { newPassword, confirmPassword, smsCode: text(smsCode) }
        return asObject(decodeData((await http.put(SecurityPath.fundPassword, body, encrypted)).data, SecurityFallback.updateFundPassword)) ?? {}
      }),

    loadWalletStatus: () => loadWalletStatus(http),

    // The text to show: the data's message, or the data itself when it is text.
    requestCancelSmsCode: () =>
      attempt(SecurityFallback.requestCancelSmsCode, async () => {
        const data = decodeData(await get(SecurityPath.cancelSmsCode), SecurityFallback.requestCancelSmsCode)
        return isPlainObject(data) ? text(data.message) : text(data)
      }),

    applyAccountCancel: (smsCode, reason) =>
      attempt(SecurityFallback.applyAccountCancel, async () => {
        const body = { smsCode: text(smsCode) }
        if (given(reason)) body.reason = text(reason)
        decodeData((await http.post(SecurityPath.cancel, body)).data, SecurityFallback.applyAccountCancel)
      }),

    loadAccountCancelStatus: () =>
      attempt(SecurityFallback.loadAccountCancelStatus, async () => {
        const data = decodeData(await get(SecurityPath.cancel), SecurityFallback.loadAccountCancelStatus)
        if (data === null || data === undefined) return { ...EMPTY_CANCEL_STATUS }
        if (!isPlainObject(data)) throw new ApiError(`${SecurityFallback.loadAccountCancelStatus}：对象格式异常`)
        return cancelStatusFrom(data)
      }),

    withdrawAccountCancel: () =>
      attempt(SecurityFallback.withdrawAccountCancel, async () => {
        decodeData((await http.put(SecurityPath.cancelRevoke)).data, SecurityFallback.withdrawAccountCancel)
      }),
  }
}

export const accountSecurityRepository = createAccountSecurityRepository(http)
