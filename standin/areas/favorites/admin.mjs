// The favourites' admin calls, under /__admin/favorites (loopback only): what an account
// keeps, and the switch that makes every later copy of a medium fail.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'

const accountQuery = {
  type: 'object',
  required: ['username'],
  properties: { username: { type: 'string', minLength: 1, maxLength: 64 } },
  additionalProperties: false,
}
const copyBody = {
  type: 'object',
  required: ['fails'],
  properties: { fails: { type: 'boolean' } },
  additionalProperties: false,
}

export default async function favoriteAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  app.get('', { schema: { querystring: accountQuery } }, async (request) => {
    const account = state.accounts.named(request.query.username)
    return ok({ favorites: state.favorites.listOf(account.id).map((entry) => ({ ...entry })), counts: state.favorites.counts(account.id) })
  })

  app.post('/copy', { schema: { body: copyBody } }, async (request) => {
    state.favorites.setCopyFails(request.body.fails)
    return ok({ fails: state.favorites.copyFails })
  })
}
