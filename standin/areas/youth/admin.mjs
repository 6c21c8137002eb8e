// The youth mode admin calls, under /__admin/youth (loopback only): an account's status, its
// set-up and its own clock.
import { serverTimeText } from '../../wire.mjs'
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const clockTime = {
  type: 'string',
  pattern: '^([01][0-9]|2[0-3]):[0-5][0-9]$',
}
const setupBody = {
  type: 'object',
  required: ['username'],
  minProperties: 2,
  properties: {
    username,
    enabled: { type: 'boolean' },
    forced: { type: 'boolean' },
    promptEnabled: { type: 'boolean' },
    dailyMinutes: { type: 'integer', minimum: 1, maximum: 1440 },
    usedSeconds: { type: 'integer', minimum: 0, maximum: 86400 },
    curfewStart: clockTime,
    curfewEnd: clockTime,
    resetCooldownHours: { type: 'integer', minimum: 1, maximum: 720 },
    // A guardian password set as the user would have, kept as its salted hash.
    password: { type: 'string', pattern: '^[0-9]{4}$' },
  },
  additionalProperties: false,
}
const clockBody = {
  type: 'object',
  required: ['username', 'ms'],
  properties: {
    username,
    ms: { type: 'integer', minimum: -366 * 86400000, maximum: 366 * 86400000 },
  },
  additionalProperties: false,
}
const stateQuery = {
  type: 'object',
  required: ['username'],
  properties: { username },
  additionalProperties: false,
}

export default async function youthAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  // What an operator sees: the status and the account's clock; never the password.
  const view = (account) => ({
    ...state.youth.status(account, serverTimeText),
    clock: serverTimeText(state.youth.clockOf(account)),
  })
  const withAccount = (handler) => async (request) => {
    const name = request.body?.username ?? request.query.username
    return handler(request, state.accounts.named(name))
  }

  app.get(
    '',
    { schema: { querystring: stateQuery } },
    withAccount(async (request, account) => ok(view(account))),
  )
  app.post(
    '',
    { schema: { body: setupBody } },
    withAccount(async (request, account) => {
      const { username: _name, ...values } = request.body
      state.youth.configure(account, values)
      return ok(view(account))
    }),
  )
  // Moves only this account's youth-mode clock (its day, curfew, unlock and reset times).
  app.post(
    '/clock',
    { schema: { body: clockBody } },
    withAccount(async (request, account) => {
      state.youth.shiftClock(account, request.body.ms)
      return ok(view(account))
    }),
  )
}
