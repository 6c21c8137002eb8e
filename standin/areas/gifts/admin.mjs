// The gifts admin calls, under /__admin/gifts/ (loopback only): balances, reviewed orders
// and chat gift payments whose answer is lost.
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { digits } from './routes.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const balanceQuery = {
  type: 'object',
  required: ['username'],
  properties: { username },
  additionalProperties: false,
}
const balanceBody = {
  type: 'object',
  required: ['username', 'balanceCents'],
  properties: {
    username,
    balanceCents: { type: 'integer', minimum: 0, maximum: 1e12 },
  },
  additionalProperties: false,
}
const orderBody = {
  type: 'object',
  required: ['orderId', 'buyer', 'provider'],
  properties: {
    orderId: digits,
    buyer: username,
    provider: username,
    rating: { type: 'integer', minimum: 0, maximum: 5 },
  },
  additionalProperties: false,
}

const lostAnswerBody = {
  type: 'object',
  required: ['username', 'mode'],
  properties: {
    username,
    mode: { enum: ['drop', 'delay'] },
    delayMs: { type: 'integer', minimum: 0, maximum: 60000 },
    count: { type: 'integer', minimum: 1, maximum: 10 },
  },
  additionalProperties: false,
}

export default async function giftAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  app.get('/balance', { schema: { querystring: balanceQuery } }, async (request) => {
    const account = state.accounts.named(request.query.username)
    return ok({
      username: account.username,
      balanceCents: state.gifts.balance(account),
    })
  })

  app.put('/balance', { schema: { body: balanceBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    state.gifts.setBalance(account, request.body.balanceCents)
    return ok({
      username: account.username,
      balanceCents: state.gifts.balance(account),
    })
  })

  // The account's next `count` (1) chat gift payments go through but their answers are
  // lost: the connection drops, or the answer waits `delayMs` past the client's patience.
  app.post('/lost-answers', { schema: { body: lostAnswerBody } }, async (request) => {
    const { username: name, mode, delayMs, count } = request.body
    const account = state.accounts.named(name)
    if (mode === 'delay' && !delayMs) throw new Refusal(400, '延迟模式需要 delayMs')
    state.gifts.loseAnswers(account, { mode, delayMs, count })
    return ok({ username: account.username, mode, count: count ?? 1 })
  })

  // A reviewed order whose buyer may send one gift to its provider.
  app.post('/orders', { schema: { body: orderBody } }, async (request) => {
    const { orderId, buyer, provider, rating } = request.body
    const buyerAccount = state.accounts.named(buyer)
    const providerAccount = state.accounts.named(provider)
    if (state.gifts.order(orderId)) throw new Refusal(409, `订单已存在 ${orderId}`)
    state.gifts.addOrder({
      orderId,
      buyerId: String(buyerAccount.id),
      providerId: providerAccount.id,
      rating: rating ?? 5,
    })
    return ok({ orderId })
  })
}
