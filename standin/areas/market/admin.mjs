// The market admin calls, under /__admin/market/ (loopback only): providers seeded in bulk
// (behind an account, or generated without one), the order policy, and what an account
// has favourited.
import { ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { SERVICE_TYPES, generatedEntry } from './state.mjs'
import { object } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const shortText = { type: 'string', maxLength: 200 }
const count = { type: 'integer', minimum: 0, maximum: 1_000_000 }
const nullable = (schema) => ({ anyOf: [schema, { type: 'null' }] })
const idText = { type: 'string', pattern: '^[0-9]{1,19}$' }
const texts = { type: 'array', maxItems: 20, items: shortText }

const packageEntry = object({
  packageTemplateId: idText,
  packageName: shortText,
  description: shortText,
  priceCents: { type: 'integer', minimum: 0, maximum: 99_999_999_999 },
  durationMinutes: count,
  serviceSpec: shortText,
  gameId: idText,
  serviceType: { enum: SERVICE_TYPES },
  groupId: shortText,
  groupName: shortText,
  zoneIds: { type: 'array', maxItems: 50, items: idText },
  minLevel: count,
  closed: { type: 'boolean' },
})
const badgeEntry = object(
  {
    badgeCode: { type: 'string', pattern: '^[a-z0-9_-]{1,32}$' },
    badgeName: shortText,
    iconUrl: shortText,
    credentialLabel: shortText,
    userSummary: shortText,
    userDescription: shortText,
    obtainDescription: shortText,
    worn: { type: 'boolean' },
    rankCredentials: {
      type: 'array',
      maxItems: 10,
      items: object({ gameId: idText, serviceType: { enum: SERVICE_TYPES }, rankCode: shortText, rankLabel: shortText }),
    },
  },
  ['badgeCode'],
)
const providerEntry = object({
  username,
  operating: { type: 'boolean' },
  visible: { type: 'boolean' },
  contractDays: { type: 'integer', minimum: -3650, maximum: 3650 },
  displayName: shortText,
  introduction: shortText,
  skillText: shortText,
  skillImageUrls: texts,
  avatarUrl: shortText,
  gender: { enum: ['MALE', 'FEMALE'] },
  acceptStatus: { type: 'string', maxLength: 20 },
  orderFull: { type: 'boolean' },
  primaryGameId: idText,
  displayGameIds: { type: 'array', maxItems: 20, items: idText },
  completedOrderCount: count,
  reviewCount: count,
  averageRating: nullable({ type: 'number', minimum: 0, maximum: 5 }),
  positiveRate: nullable({ type: 'number', minimum: 0, maximum: 100 }),
  averageResponseSeconds: nullable(count),
  periodOrders: object({ day: count, week: count, month: count }),
  shopName: shortText,
  announcement: shortText,
  shopTags: texts,
  shopTagColors: texts,
  coverAssetId: shortText,
  coverUrl: shortText,
  coverOssId: shortText,
  coverAvatarVerified: { type: 'boolean' },
  mediaUrls: texts,
  shopStatus: { enum: ['PUBLISHED', 'UNPUBLISHED', 'DRAFT'] },
  packages: { type: 'array', maxItems: 50, items: packageEntry },
  badges: { type: 'array', maxItems: 20, items: badgeEntry },
  reviews: {
    type: 'array',
    maxItems: 500,
    items: object({
      reviewerName: shortText,
      reviewerAvatarUrl: shortText,
      rating: { type: 'integer', minimum: 1, maximum: 5 },
      content: shortText,
      reviewTime: shortText,
    }),
  },
})
const providersBody = object({
  providers: { type: 'array', maxItems: 10_000, items: providerEntry },
  generate: { type: 'integer', minimum: 0, maximum: 10_000 },
})
const policyBody = object({
  acceptTimeoutHours: { type: 'integer' },
  autoConfirmHours: { type: 'integer' },
  reviewTimeoutDays: { type: 'integer' },
  payTimeoutHours: { type: 'integer' },
  homeSelfService: { type: 'boolean' },
  hallTimeoutMinutes: { type: 'integer' },
  csDispatchMinutes: { type: 'integer', minimum: 1 },
})
const accountQuery = object({ username }, ['username'])

export default async function marketAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)

  // Answers the public ids, in the order given (the generated ones last).
  app.post('/providers', { schema: { body: providersBody } }, async (request) => {
    const { providers = [], generate = 0 } = request.body
    const accounts = providers.map((entry) => (entry.username ? state.accounts.named(entry.username) : null))
    const added = providers.map((entry, i) => state.providers.put(entry, accounts[i]))
    for (let i = 0; i < generate; i += 1) added.push(state.providers.put(generatedEntry(i)))
    return ok({ publicUserIds: added.map((record) => record.publicUserId) })
  })

  app.post('/policy', { schema: { body: policyBody } }, async (request) => ok(state.providers.setPolicy({ ...request.body })))

  app.get('/favorites', { schema: { querystring: accountQuery } }, async (request) =>
    ok(state.providers.favouriteIds(state.accounts.named(request.query.username))),
  )
}
