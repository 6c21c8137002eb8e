// The admin API for tests and demos, under /__admin/: reset, seed, read and steer the
// stand-in. Served only when the admin option is on, and only over loopback.
import { fail, ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { SMS_PURPOSES } from '../sms/state.mjs'
import { fileUrl } from '../files/state.mjs'
import { noQuery, recordId } from '../../schema.mjs'

const TEN_YEARS_MS = 10 * 365 * 24 * 3600 * 1000

// Routes that act on what is there take nothing in: any member is refused.
const nothing = { type: ['object', 'null'], additionalProperties: false }

const smsQuery = {
  type: 'object',
  required: ['phonenumber', 'type'],
  properties: { phonenumber: { type: 'string', pattern: '^[0-9]{5,20}$' }, type: { enum: SMS_PURPOSES } },
  additionalProperties: false,
}

const seedBody = {
  type: 'object',
  properties: {
    accounts: {
      type: 'array',
      maxItems: 100,
      items: {
        type: 'object',
        required: ['username'],
        properties: {
          id: recordId,
          username: { type: 'string', minLength: 1, maxLength: 64 },
          password: { type: 'string', minLength: 1 },
          nickname: { type: 'string', maxLength: 64 },
          phonenumber: { type: 'string', pattern: '^[0-9]{5,20}$' },
          sex: { enum: ['0', '1', '2'] },
        },
        additionalProperties: false,
      },
    },
    files: {
      type: 'array',
      maxItems: 20,
      items: {
        type: 'object',
        required: ['name', 'contentBase64'],
        properties: {
          name: { type: 'string', minLength: 1, maxLength: 200 },
          type: { type: 'string', maxLength: 100 },
          contentBase64: { type: 'string', pattern: '^[A-Za-z0-9+/]*={0,2}$' },
        },
        additionalProperties: false,
      },
    },
  },
  additionalProperties: false,
}

export default async function adminRoutes(app, { state, routeNames, origin }) {
  // The socket's own addresses decide, never a header a caller can write.
  app.addHook('onRequest', loopbackOnly)

  const faultBody = {
    type: 'object',
    required: ['route', 'fault'],
    properties: {
      route: { enum: [...routeNames] },
      // null switches the route's failure off. A status fails the request at HTTP level; a
      // code or msg alone answers an envelope error; delayMs waits first (alone: only that).
      // `lose` does the route's work and then loses the answer of the next `count` (1)
      // requests: "drop" closes the connection, "delay" answers after delayMs.
      fault: {
        type: ['object', 'null'],
        minProperties: 1,
        properties: {
          status: { type: 'integer', minimum: 400, maximum: 599 },
          code: { type: 'integer' },
          msg: { type: 'string' },
          delayMs: { type: 'integer', minimum: 0, maximum: 60000 },
          lose: { enum: ['drop', 'delay'] },
          count: { type: 'integer', minimum: 1, maximum: 100 },
        },
        additionalProperties: false,
      },
    },
    additionalProperties: false,
  }

  app.post('/reset', { schema: { body: nothing } }, async () => (state.reset(), ok(null)))

  app.post('/seed', { schema: { body: seedBody } }, async (request) => {
    const added = state.seed(request.body)
    return ok({ accounts: added.accounts, files: added.files.map(({ ossId, name }) => ({ ossId, url: fileUrl(origin(), ossId, name) })) })
  })

  app.get('/state', { schema: { querystring: noQuery } }, async () => ok(state.snapshot()))

  app.post(
    '/clock',
    {
      schema: {
        body: {
          type: 'object',
          required: ['ms'],
          properties: { ms: { type: 'integer', minimum: -TEN_YEARS_MS, maximum: TEN_YEARS_MS } },
          additionalProperties: false,
        },
      },
    },
    async (request) => ok(state.shiftClock(request.body.ms)),
  )

  app.post('/faults', { schema: { body: faultBody } }, async (request) => {
    const { route, fault } = request.body
    if (fault?.lose === 'delay' && !fault.delayMs) throw new Refusal(400, '延迟模式需要 delayMs')
    if (fault && !fault.lose && fault.count !== undefined) throw new Refusal(400, 'count 只用于 lose')
    if (fault) state.faults.set(route, fault)
    else state.faults.delete(route)
    return ok(Object.fromEntries(state.faults))
  })

  app.post(
    '/auth',
    {
      schema: {
        body: { type: 'object', required: ['unauthorizedStatus'], properties: { unauthorizedStatus: { enum: [200, 401] } }, additionalProperties: false },
      },
    },
    async (request) => {
      state.auth.unauthorizedStatus = request.body.unauthorizedStatus
      return ok({ ...state.auth })
    },
  )

  app.post('/expire-access-tokens', { schema: { body: nothing } }, async () => (state.tokens.expireAccessTokens(), ok(null)))
  app.post('/revoke-refresh-tokens', { schema: { body: nothing } }, async () => (state.tokens.revokeRefreshTokens(), ok(null)))
  // Answers a signed-in caller's (decrypted) body.
  app.post('/echo', { schema: { body: { type: 'object' } }, config: { signedIn: true } }, async (request) => ok(request.body))
  app.get('/stats', { schema: { querystring: noQuery } }, async () => ok(state.stats.snapshot()))
  app.post('/reset-stats', { schema: { body: nothing } }, async () => (state.stats.clear(), ok(null)))

  // The live SMS code of a number and purpose, as the phone would have received it; null
  // when none is live (never sent, spent, dropped or expired).
  app.get('/sms-codes', { schema: { querystring: smsQuery } }, async (request) => ok(state.smsCodes.peek(request.query.phonenumber, request.query.type)))

  // Sends a code as the SMS gateway would (the resend interval holds here too) and
  // answers it.
  app.post('/sms-codes', { schema: { body: smsQuery } }, async (request) => {
    const sent = state.smsCodes.issue(request.body.phonenumber, request.body.type)
    return sent.retryAfterMs ? fail(429, `发送过于频繁，请${Math.ceil(sent.retryAfterMs / 1000)}秒后再试`) : ok(sent)
  })
}
