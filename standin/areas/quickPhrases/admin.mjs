// The quick phrases admin call, under /__admin/ (loopback only): what an account holds.
import { fail, ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object } from './routes.mjs'

const accountQuery = object({ username: { type: 'string', minLength: 1, maxLength: 64 } }, ['username'])

export default async function quickPhraseAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  app.get('', { schema: { querystring: accountQuery } }, async (request) => {
    const account = state.accounts.list().find((entry) => entry.username === request.query.username)
    return account ? ok(state.quickPhrases.holdings(account)) : fail(404, '账号不存在')
  })
}
