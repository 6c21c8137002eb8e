// The sign-in part of the admin API, under /__admin/signin/ (loopback only): the captcha
// switch and codes, the registration switches, and what the phone app does to scan-login
// sessions. SMS codes of every purpose are read at /__admin/sms-codes. /__admin/reset puts
// all of it back.
import { httpRefusal, ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { DEFAULT_REGISTER_CONFIG } from '../../state.mjs'

const body = (properties, required = []) => ({ type: 'object', required, properties, additionalProperties: false })
const query = body
const sid = { type: 'string', minLength: 1, maxLength: 64 }

const registerConfigBody = {
  ...body(Object.fromEntries(Object.keys(DEFAULT_REGISTER_CONFIG).map((name) => [name, { type: 'boolean' }]))),
  minProperties: 1,
}

const notFound = (msg) => httpRefusal(404, msg)

export default async function signinAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  app.post('/captcha', { schema: { body: body({ enabled: { type: 'boolean' } }, ['enabled']) } }, async (request) => {
    state.captcha.setEnabled(request.body.enabled)
    return ok({ enabled: state.captcha.enabled })
  })

  // The code of a captcha not yet used.
  app.get('/captcha', { schema: { querystring: query({ uuid: { type: 'string', minLength: 1, maxLength: 64 } }, ['uuid']) } }, async (request) => {
    const captcha = state.captcha.peek(request.query.uuid)
    if (!captcha) throw notFound('验证码不存在或已使用')
    return ok(captcha)
  })

  app.post('/register-config', { schema: { body: registerConfigBody } }, async (request) => ok(Object.assign(state.registerConfig, request.body)))

  app.get('/scan-sessions', { schema: { querystring: query({}) } }, async () => ok(state.scanLogin.list()))

  // confirm: the account signed in on the phone (user name or phone number).
  function act(action, request) {
    let userId = null
    if (action === 'confirm') {
      const name = request.body.username
      const found = state.accounts.list().find((a) => a.username === name || (a.phonenumber !== '' && a.phonenumber === name))
      if (!found) throw notFound(`账号不存在 ${name}`)
      userId = String(found.id)
    }
    const result = state.scanLogin.act(request.body.sid, action, userId)
    if (!result) throw notFound('扫码会话不存在')
    if (result.refused) throw httpRefusal(409, `扫码会话状态为 ${result.refused}`)
    return ok(result)
  }

  app.post(
    '/scan-sessions/confirm',
    { schema: { body: body({ sid, username: { type: 'string', minLength: 1, maxLength: 64 } }, ['sid', 'username']) } },
    async (request) => act('confirm', request),
  )
  app.post('/scan-sessions/cancel', { schema: { body: body({ sid }, ['sid']) } }, async (request) => act('cancel', request))
  app.post('/scan-sessions/expire', { schema: { body: body({ sid }, ['sid']) } }, async (request) => act('expire', request))
}
