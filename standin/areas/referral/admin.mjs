// The referral admin calls, under /__admin/referral (loopback only): invitees joined to a
// referrer (listed ones and `generate` more made up), and the share rate and link switch.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const invitee = object(
  {
    username,
    nickname: { type: 'string', maxLength: 64 },
    avatar: { type: 'string', maxLength: 500 },
    userLevel: { type: 'integer', minimum: 0, maximum: 100000 },
    vip: { type: 'boolean' },
    premiumId: { type: 'string', pattern: '^[0-9]{0,11}$' },
    premiumLevel: { enum: ['', 'S', 'A', 'B'] },
    daysAgo: { type: 'integer', minimum: 0, maximum: 3650 },
    orderCount: { type: 'integer', minimum: 0, maximum: 100000 },
    contributedCents: { type: 'integer', minimum: 0, maximum: 99_999_999_999 },
  },
  ['username'],
)
const inviteesBody = object(
  { referrer: username, invitees: { type: 'array', maxItems: 1000, items: invitee }, generate: { type: 'integer', minimum: 0, maximum: 1000 } },
  ['referrer'],
)
const configBody = {
  ...object({ maxShareRate: { type: ['number', 'null'], minimum: 0, maximum: 1 }, linkEnabled: { type: 'boolean' } }),
  minProperties: 1,
}

export default async function referralAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  // Answers the referrer's invitee count. An invitee named after an account takes its
  // nickname and avatar unless the entry gives them.
  app.post('/invitees', { schema: { body: inviteesBody } }, async (request) => {
    const { referrer, invitees = [], generate = 0 } = request.body
    const account = state.accounts.named(referrer)
    const named = invitees.map((entry) => {
      const known = state.accounts.byUsername(entry.username)
      return known ? { nickname: known.nickname, avatar: known.avatar, ...entry } : entry
    })
    const made = Array.from({ length: generate }, (_, i) => ({
      username: `invitee${String(i + 1).padStart(4, '0')}`,
      nickname: `好友${i + 1}`,
      userLevel: 1 + (i % 30),
      daysAgo: 40 + i,
      orderCount: i % 4,
      contributedCents: (i % 4) * 125,
    }))
    return ok({ count: state.referral.add(account, [...named, ...made]) })
  })

  app.post('/config', { schema: { body: configBody } }, async (request) => ok(state.referral.setConfig(request.body)))
}
