// The order workbench's admin calls, under /__admin/workbench/ (loopback only): a staff
// member's profile (reception status, scope, task limit, weight), a buyer's referrer, and
// the commission and referral rates and custom amount range.
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { SERVICE_TYPES } from '../market/state.mjs'
import { WORK_STATUSES } from './state.mjs'
import { object } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const basisPoints = { type: 'integer', minimum: 0, maximum: 10000 }
const cents = { type: 'integer', minimum: 0, maximum: 999_999_999 }
const staffBody = object(
  {
    username,
    workStatus: { enum: WORK_STATUSES },
    maxActiveTasks: { type: 'integer', minimum: 0, maximum: 1000 },
    weight: { type: 'integer', minimum: 0, maximum: 100 },
    scopes: {
      type: ['array', 'null'],
      maxItems: 100,
      items: object({ gameId: { type: 'string', pattern: '^[0-9]{1,19}$' }, serviceType: { enum: SERVICE_TYPES } }, ['gameId', 'serviceType']),
    },
  },
  ['username'],
)
const referrerBody = object({ username, referrer: { type: ['string', 'null'], minLength: 1, maxLength: 64 } }, ['username', 'referrer'])
const settingsBody = {
  ...object({ staffCommissionBasisPoints: basisPoints, referralRateBasisPoints: basisPoints, customMinCents: cents, customMaxCents: cents }),
  minProperties: 1,
}

export default async function orderWorkbenchAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  const desk = state.orderWorkbench

  app.post('/staff', { schema: { body: staffBody } }, async (request) => {
    const { username: name, ...values } = request.body
    const account = state.accounts.named(name)
    return ok(desk.setStaff(account, values))
  })

  // referrer null ends the relation.
  app.post('/referrer', { schema: { body: referrerBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    const referrer = request.body.referrer === null ? null : state.accounts.named(request.body.referrer)
    if (referrer && referrer.id === account.id) throw new Refusal(400, '不能邀请自己')
    desk.setReferrer(account, referrer)
    return ok(null)
  })

  app.post('/settings', { schema: { body: settingsBody } }, async (request) => ok(desk.setSettings(request.body)))
}
