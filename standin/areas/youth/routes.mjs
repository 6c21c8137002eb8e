// Youth mode of the caller's own account: its status, switching it on and off with the
// guardian password, the password unlock of a lock, usage heartbeats, and the password
// reset verified by an SMS code to the bound phone. Passwords and codes travel in
// encrypted bodies and are never logged. The admin API sets an account's youth mode up,
// moves its clock and reads its state.
import { serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { SmsCheck, SmsPurpose } from '../sms/state.mjs'
import { MAX_HEARTBEAT_SECONDS } from './state.mjs'
import { noQuery } from '../../schema.mjs'

const SMS_REFUSALS = {
  [SmsCheck.blank]: '请输入短信验证码',
  [SmsCheck.missing]: '请先获取验证码',
  [SmsCheck.expired]: '验证码已过期，请重新获取',
  [SmsCheck.wrong]: '验证码错误',
  [SmsCheck.tooMany]: '验证码错误次数过多，请重新获取',
}

const pin = { type: 'string', maxLength: 16 }
const body = (properties) => ({
  type: 'object',
  required: Object.keys(properties),
  properties,
  additionalProperties: false,
})
const enableBody = body({ password: pin, confirmPassword: pin })
const passwordBody = body({ password: pin })
const heartbeatBody = body({
  seconds: { type: 'integer', minimum: 0, maximum: MAX_HEARTBEAT_SECONDS },
})
const resetBody = body({ smsCode: { type: 'string', maxLength: 16 } })

export default async function youthRoutes(app, { state }) {
  const status = (account) => state.youth.status(account, serverTimeText)
  const answer = (account, refused, msg) => (refused ? fail(500, refused) : ok(status(account), msg))

  app.get('/app/minor/status', route('minor.status', { querystring: noQuery }), async (request) => ok(status(request.account)))

  app.post('/app/minor/enable', route('minor.enable', { body: enableBody }, { encrypted: true }), async (request) =>
    answer(request.account, state.youth.enable(request.account, request.body.password, request.body.confirmPassword), '青少年模式已开启'),
  )
  app.post('/app/minor/disable', route('minor.disable', { body: passwordBody }, { encrypted: true }), async (request) =>
    answer(request.account, state.youth.disable(request.account, request.body.password), '青少年模式已关闭'),
  )
  app.post('/app/minor/unlock', route('minor.unlock', { body: passwordBody }, { encrypted: true }), async (request) =>
    answer(request.account, state.youth.unlock(request.account, request.body.password), '已解锁'),
  )
  app.post('/app/minor/heartbeat', route('minor.heartbeat', { body: heartbeatBody }), async (request) => {
    const { account } = request
    state.youth.heartbeat(account, request.body.seconds)
    return ok(status(account))
  })

  app.get('/app/minor/reset/smsCode', route('minor.resetSmsCode', { querystring: noQuery }), async (request) => {
    const { account } = request
    if (!account.phonenumber) throw new Refusal(500, '当前账号未绑定手机号，请先绑定手机号')
    const refused = state.youth.resetRefusal(account)
    if (refused) throw new Refusal(500, refused)
    if (state.smsCodes.issue(account.phonenumber, SmsPurpose.minorReset).retryAfterMs) throw new Refusal(500, '验证码发送过于频繁，请稍后再试')
    return ok(null, '验证码已发送')
  })
  app.post('/app/minor/reset/request', route('minor.resetRequest', { body: resetBody }, { encrypted: true }), async (request) => {
    const { account } = request
    if (!account.phonenumber) throw new Refusal(500, '当前账号未绑定手机号，请先绑定手机号')
    const refused = state.youth.resetRefusal(account)
    if (refused) throw new Refusal(500, refused)
    const found = state.smsCodes.redeem([[account.phonenumber, SmsPurpose.minorReset, request.body.smsCode]])
    if (found !== SmsCheck.ok) throw new Refusal(500, SMS_REFUSALS[found])
    state.youth.requestReset(account)
    return ok(status(account), '已申请重置监护密码')
  })
}
