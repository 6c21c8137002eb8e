// The premium id admin calls, under /__admin/premium-ids (loopback only): numbers added to
// the store's pool, and an account's purchases.
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object } from '../../schema.mjs'

const poolBody = object(
  {
    entries: {
      type: 'array',
      minItems: 1,
      maxItems: 1000,
      items: object(
        {
          number: { type: 'string', pattern: '^[0-9]{5,11}$' },
          level: { enum: ['S', 'A', 'B'] },
          priceCents: { type: 'integer', minimum: 1, maximum: 99_999_999_999 },
        },
        ['number', 'level', 'priceCents'],
      ),
    },
  },
  ['entries'],
)
const accountQuery = object({ username: { type: 'string', minLength: 1, maxLength: 64 } }, ['username'])

export default async function premiumIdAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  app.post('', { schema: { body: poolBody } }, async (request) => {
    const taken = new Set([...state.premiumIds.available().map((entry) => entry.number), ...state.accounts.list().map((account) => account.username)])
    const clash = request.body.entries.find((entry) => taken.has(entry.number))
    if (clash) throw new Refusal(409, `号码已存在 ${clash.number}`)
    return ok(state.premiumIds.add(request.body.entries).map(({ id, number, level, priceCents }) => ({ id, number, level, priceCents })))
  })

  app.get('/purchases', { schema: { querystring: accountQuery } }, async (request) => {
    const account = state.accounts.named(request.query.username)
    return ok(state.premiumIds.purchases(account).map((record) => ({ ...record })))
  })
}
