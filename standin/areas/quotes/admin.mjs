// The quote admin calls, under /__admin/quotes/ (loopback only): an account's order-service
// staff standing (role, online, scope, welcome text), the quote policy, a quote as the
// operator sees it, and running the expiry on the service clock (/__admin/clock moves it).
import { fail, ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { SERVICE_TYPES } from '../market/state.mjs'
import { wireQuote } from './routes.mjs'
import { object, recordId } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const staffBody = object(
  {
    username,
    role: { type: 'boolean' },
    online: { type: 'boolean' },
    // "<gameId>#<SERVICE_TYPE>" each.
    scopes: { type: 'array', maxItems: 200, items: { type: 'string', pattern: `^[1-9][0-9]{0,18}#(${SERVICE_TYPES.join('|')})$` } },
    welcomeText: { type: 'string', maxLength: 500 },
  },
  ['username'],
)
const policyBody = {
  ...object({
    minCents: { type: 'integer', minimum: 1, maximum: 99_999_999_999 },
    maxCents: { type: 'integer', minimum: 1, maximum: 99_999_999_999 },
    expireHours: { type: 'integer', minimum: 1, maximum: 720 },
  }),
  minProperties: 1,
}
const idQuery = object({ id: recordId }, ['id'])
const accountQuery = object({ username }, ['username'])

export default async function quoteAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  const quotes = state.quotes

  // The record with its parties' user names and the children's ids.
  const view = (quote) => ({
    ...wireQuote(state, quote, null),
    amountCents: quote.amountCents,
    buyer: quotes.accountOf(quote.buyerId)?.username ?? '',
    issuer: quotes.accountOf(quote.issuerId)?.username ?? '',
    expireAt: quote.expireTime,
  })

  app.post('/staff', { schema: { body: staffBody } }, async (request) => {
    const { username: name, ...values } = request.body
    const account = state.accounts.named(name)
    return ok(quotes.setStaff(account, values))
  })

  app.post('/policy', { schema: { body: policyBody } }, async (request) => {
    const next = { ...quotes.policy, ...request.body }
    if (next.minCents > next.maxCents) throw new Refusal(400, '最低金额不能高于最高金额')
    return ok(quotes.setPolicy(request.body))
  })

  app.get('/quote', { schema: { querystring: idQuery } }, async (request) => {
    const quote = quotes.find(request.query.id)
    return quote ? ok(view(quote)) : fail(404, `报价单不存在 ${request.query.id}`)
  })

  // Every quote where the account is buyer or issuer, newest first.
  app.get('/of', { schema: { querystring: accountQuery } }, async (request) => {
    const account = state.accounts.named(request.query.username)
    const mine = String(account.id)
    return ok(
      quotes
        .all()
        .filter((quote) => quote.buyerId === mine || quote.issuerId === mine)
        .reverse()
        .map(view),
    )
  })

  // Quotes whose time ran out on the service clock end now.
  app.post('/expire', async () => {
    quotes.sweep()
    return ok(null)
  })
}
