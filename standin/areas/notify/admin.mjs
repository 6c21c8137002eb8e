// The notification settings admin call, under /__admin/ (loopback only).
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'

const accountQuery = {
  type: 'object',
  required: ['username'],
  properties: { username: { type: 'string', minLength: 1, maxLength: 64 } },
  additionalProperties: false,
}

// GET /__admin/notification-settings?username=: what the account stored ({ stored, setting }).
export default async function notifyAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  app.get('', { schema: { querystring: accountQuery } }, async (request) => {
    const account = state.accounts.named(request.query.username)
    return ok({ stored: state.notificationSettings.stored(account.id), setting: state.notificationSettings.get(account.id) })
  })
}
