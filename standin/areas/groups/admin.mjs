// The groups admin calls, under /__admin/groups (loopback only): an account's right to
// create groups, and the marketplace records of the groups.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { noQuery } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const canCreateBody = {
  type: 'object',
  required: ['username', 'canCreate'],
  properties: { username, canCreate: { type: 'boolean' } },
  additionalProperties: false,
}

export default async function groupAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  app.post('/can-create', { schema: { body: canCreateBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    state.groups.setCanCreate(account, request.body.canCreate)
    return ok({ canCreate: state.groups.canCreate(account) })
  })
  app.get('/records', { schema: { querystring: noQuery } }, async () => ok(state.groups.all()))
}
