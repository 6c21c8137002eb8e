// The workspace admin calls, under /__admin/workspace/ (loopback only): staff roles, provider
// identity, the announcement popup.
import { recordId } from '../../schema.mjs'
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { STAFF_ROLES } from './state.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const roleBody = {
  type: 'object',
  required: ['username', 'role', 'granted'],
  properties: { username, role: { enum: STAFF_ROLES }, granted: { type: 'boolean' } },
  additionalProperties: false,
}
const providerBody = {
  type: 'object',
  required: ['username', 'provider'],
  properties: { username, provider: { type: 'boolean' } },
  additionalProperties: false,
}
const popupBody = {
  type: 'object',
  required: ['popup'],
  properties: {
    popup: {
      type: ['object', 'null'],
      required: ['id', 'contentHtml'],
      properties: {
        id: recordId,
        title: { type: 'string', maxLength: 100 },
        contentHtml: { type: 'string', maxLength: 50000 },
        platform: { enum: ['desktop', 'mobile', 'web'] },
        publishTime: { type: 'string', maxLength: 32 },
      },
      additionalProperties: false,
    },
  },
  additionalProperties: false,
}

export default async function workspaceAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  // Grants or revokes one staff role; answers the account's roles afterwards.
  app.post('/roles', { schema: { body: roleBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    return ok({ username: account.username, roles: state.workspace.setRole(account, request.body.role, request.body.granted) })
  })

  app.post('/provider', { schema: { body: providerBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    return ok({ username: account.username, provider: state.workspace.setProvider(account, request.body.provider) })
  })

  // null takes the popup down.
  app.post('/announcement-popup', { schema: { body: popupBody } }, async (request) => {
    const popup = request.body.popup
    return ok(state.workspace.setPopup(popup === null ? null : { title: '', platform: 'desktop', publishTime: '', ...popup }))
  })
}
