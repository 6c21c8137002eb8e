// SMS codes for signing in ("login"), for the forgotten-password reset ("forgot") and for a
// number about to be bound to the signed-in account ("bind_phone_new", checked by the phone
// change itself). The code is kept in the stand-in (admin API) and never written anywhere else.
import { route } from '../../route.mjs'
import { PHONE_NOT_REGISTERED, captchaRefusal } from '../auth/captcha.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { SmsPurpose } from './state.mjs'

const smsQuery = {
  type: 'object',
  required: ['phonenumber', 'type'],
  properties: {
    phonenumber: { type: 'string', pattern: '^[0-9]{6,20}$' },
    type: { enum: [SmsPurpose.login, SmsPurpose.forgot, SmsPurpose.newPhone] },
    // The image captcha, when it is on.
    uuid: { type: 'string', maxLength: 64 },
    code: { type: 'string', maxLength: 16 },
  },
  additionalProperties: false,
}

export default async function smsRoutes(app, { state }) {
  app.get('/resource/sms/code', route('sms.code', { querystring: smsQuery }, { signedIn: false }), async (request) => {
    const { phonenumber, type, uuid, code } = request.query
    const refusal = captchaRefusal(state.captcha, uuid, code)
    if (refusal) throw new Refusal(500, refusal)
    // A new number may sign in by SMS while registration is open: the account is made then.
    const known = state.accounts.byPhone(phonenumber) !== null
    if (!known && (type === SmsPurpose.forgot || (type === SmsPurpose.login && !state.registerConfig.registerUser)))
      throw new Refusal(500, PHONE_NOT_REGISTERED)
    const sent = state.smsCodes.issue(phonenumber, type)
    if (sent.retryAfterMs) throw new Refusal(500, `发送过于频繁，请${Math.ceil(sent.retryAfterMs / 1000)}秒后再试`)
    return ok(null, '验证码已发送')
  })
}
