// Account security: the verification policy, SMS codes to the bound phone, changing the
// phone, the login password and the fund password, and the account's cancellation with
// its withdrawal (the wallet status is the wallet area's). Every route acts on the
// caller's own account (the bearer token's), never on one named in the request. Bodies
// carrying a password come encrypted, and nothing here logs a body, a query or a code.
import { serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { SmsCheck, SmsPurpose } from '../sms/state.mjs'
import { noQuery } from '../../schema.mjs'

export const MOBILE_PHONE = /^1[3-9]\d{9}$/
const PASSWORD_LENGTH = { min: 6, max: 32 }
const FUND_PASSWORD = /^\d{6}$/

const SMS_REFUSALS = {
  [SmsCheck.blank]: '请输入短信验证码',
  [SmsCheck.missing]: '请先获取验证码',
  [SmsCheck.expired]: '验证码已过期，请重新获取',
  [SmsCheck.wrong]: '验证码错误',
  [SmsCheck.tooMany]: '验证码错误次数过多，请重新获取',
}

const nothing = { type: ['object', 'null'], additionalProperties: false }
const code = { type: 'string', maxLength: 16 }
const secret = { type: 'string', maxLength: 128 }
const body = (properties, required) => ({ type: 'object', required, properties, additionalProperties: false })

const phoneBody = body({ phonenumber: { type: 'string', maxLength: 20 }, newPhoneCode: code, smsCode: code, loginPassword: secret }, [
  'phonenumber',
  'newPhoneCode',
])
const passwordBody = body({ newPassword: secret, smsCode: code }, ['newPassword', 'smsCode'])
const fundPasswordBody = body({ newPassword: secret, confirmPassword: secret, smsCode: code }, ['newPassword', 'confirmPassword', 'smsCode'])
const cancelBody = body({ smsCode: code, reason: { type: 'string', maxLength: 500 } }, ['smsCode'])

export const maskPhone = (phone) => `${phone.slice(0, 3)}****${phone.slice(-4)}`

const NO_PHONE = '当前账号未绑定手机号，请先绑定手机号'

export default async function securityRoutes(app, { state }) {
  // The handler gets the caller's account; a request without a valid token is refused
  // before anything else is read.
  const sendCode = (account, purpose) => {
    if (!account.phonenumber) return fail(500, NO_PHONE)
    return state.smsCodes.issue(account.phonenumber, purpose).retryAfterMs ? fail(500, '验证码发送过于频繁，请稍后再试') : null
  }
  // The refusal of the first code that failed, else null with every code spent.
  const spendCodes = (checks) => {
    const found = state.smsCodes.redeem(checks)
    return found === SmsCheck.ok ? null : SMS_REFUSALS[found]
  }
  const policyMode = (key) => String(state.appSettings.current.verifyPolicy[key] ?? '').toLowerCase()

  app.get('/app/user/security/verifyPolicy', route('security.verifyPolicy', { querystring: noQuery }), async () =>
    ok({ ...state.appSettings.current.verifyPolicy }),
  )

  for (const [path, name, purpose] of [
    ['/app/user/security/phone/smsCode', 'security.phoneSmsCode', SmsPurpose.currentPhone],
    ['/app/user/security/password/smsCode', 'security.passwordSmsCode', SmsPurpose.password],
    ['/app/user/security/fundPassword/smsCode', 'security.fundPasswordSmsCode', SmsPurpose.fundPassword],
  ]) {
    app.get(path, route(name, { querystring: noQuery }), async (request) => sendCode(request.account, purpose) ?? ok(null, '验证码已发送'))
  }

  app.put('/app/user/security/phone', route('security.phone', { body: phoneBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { phonenumber, newPhoneCode, smsCode, loginPassword } = request.body
    const phone = phonenumber.trim()
    if (!MOBILE_PHONE.test(phone)) throw new Refusal(500, '请输入正确的新手机号')
    if (phone === account.phonenumber) throw new Refusal(500, '新手机号不能与当前手机号相同')
    if (state.accounts.list().some((other) => other !== account && other.phonenumber === phone)) throw new Refusal(500, '该手机号已被其他账号绑定')
    if (policyMode('phoneUpdateVerifyMode') === 'sms_login_password') {
      if (!loginPassword) throw new Refusal(500, '请输入登录密码')
      if (!state.accounts.passwordMatches(account, loginPassword)) throw new Refusal(500, '登录密码错误')
    }
    const checks = [[phone, SmsPurpose.newPhone, newPhoneCode]]
    if (account.phonenumber) checks.unshift([account.phonenumber, SmsPurpose.currentPhone, smsCode])
    const refused = spendCodes(checks)
    if (refused) throw new Refusal(500, refused)
    state.accounts.setPhone(account, phone)
    // The phone signs in: every session of the account ends with the change.
    state.tokens.revokeUser(account.id)
    return ok({ id: account.id, userId: account.id, username: account.username, nickname: account.nickname, phonenumber: phone }, '手机号已更新')
  })

  app.put('/app/user/security/password', route('security.password', { body: passwordBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { newPassword, smsCode } = request.body
    if (!account.phonenumber) throw new Refusal(500, NO_PHONE)
    if (newPassword.length < PASSWORD_LENGTH.min || newPassword.length > PASSWORD_LENGTH.max) throw new Refusal(500, '新密码长度需为 6-32 位')
    const refused = spendCodes([[account.phonenumber, SmsPurpose.password, smsCode]])
    if (refused) throw new Refusal(500, refused)
    state.accounts.setPassword(account, newPassword)
    state.tokens.revokeUser(account.id)
    return ok(null, '登录密码已更新')
  })

  app.put('/app/user/security/fundPassword', route('security.fundPassword', { body: fundPasswordBody }, { encrypted: true }), async (request) => {
    const { account } = request
    const { newPassword, confirmPassword, smsCode } = request.body
    if (!account.phonenumber) throw new Refusal(500, NO_PHONE)
    if (!FUND_PASSWORD.test(newPassword)) throw new Refusal(500, '资金密码需为 6 位数字')
    if (newPassword !== confirmPassword) throw new Refusal(500, '两次输入的资金密码不一致')
    const refused = spendCodes([[account.phonenumber, SmsPurpose.fundPassword, smsCode]])
    if (refused) throw new Refusal(500, refused)
    state.security.setFundPassword(account, newPassword)
    return ok({ fundPasswordSet: true }, '资金密码已设置')
  })

  app.get(
    '/app/setting/cancel/smsCode',
    route('security.cancelSmsCode', { querystring: noQuery }),
    async (request) => sendCode(request.account, SmsPurpose.cancel) ?? ok({ message: `验证码已发送至 ${maskPhone(request.account.phonenumber)}` }),
  )

  app.get('/app/setting/cancel', route('security.cancelStatus', { querystring: noQuery }), async (request) => ok(state.security.cancellation(request.account)))

  app.post('/app/setting/cancel', route('security.cancel', { body: cancelBody }), async (request) => {
    const { account } = request
    if (!account.phonenumber) throw new Refusal(500, '注销前需要绑定手机号')
    if (state.security.cancellation(account)?.status === 'applied') throw new Refusal(500, '已有注销申请正在审核')
    const refused = spendCodes([[account.phonenumber, SmsPurpose.cancel, request.body.smsCode]])
    if (refused) throw new Refusal(500, refused)
    state.security.setCancellation(account, {
      status: 'applied',
      reason: (request.body.reason ?? '').trim(),
      auditNote: '',
      createTime: serverTimeText(state.now()),
    })
    return ok(null, '注销申请已提交')
  })

  app.put('/app/setting/cancel/revoke', route('security.cancelRevoke', { body: nothing }), async (request) => {
    const { account } = request
    const application = state.security.cancellation(account)
    if (application?.status !== 'applied') throw new Refusal(500, '当前没有审核中的注销申请')
    state.security.setCancellation(account, { ...application, status: 'withdrawn' })
    return ok(null, '注销申请已撤销')
  })
}
