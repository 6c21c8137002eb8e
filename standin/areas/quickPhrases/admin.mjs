// The quick phrases admin call, under /__admin/ (loopback only): what an account holds.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object } from './routes.mjs'

const accountQuery = object({ username: { type: 'string', minLength: 1, maxLength: 64 } }, ['username'])

export default async function quickPhraseAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  app.get('', { schema: { querystring: accountQuery } }, async (request) => {
    return ok(state.quickPhrases.holdings(state.accounts.named(request.query.username)))
  })
}
