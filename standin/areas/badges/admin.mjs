// The badge admin calls, under /__admin/badges/ (loopback only): grant a badge, set an
// owned badge's status, decide an application, read an account's badges and
// applications, and put a certified photo on a provider's cover (the page editor's choice).
import { httpRefusal, ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { fileUrl } from '../files/state.mjs'
import { CATALOGUE, badgeByCode } from './state.mjs'
import { object } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const badgeCode = { enum: CATALOGUE.map((badge) => badge.badgeCode) }
const digits = { type: 'string', pattern: '^[0-9]{1,19}$' }

const grantBody = object(
  { username, badgeCode, worn: { type: 'boolean' }, expireInMs: { type: 'integer', minimum: -315_360_000_000, maximum: 315_360_000_000 } },
  ['username', 'badgeCode'],
)
const statusBody = object({ username, badgeCode, status: { enum: ['ACTIVE', 'SUSPENDED', 'REVOKED', 'DISABLED', 'INACTIVE'] } }, [
  'username',
  'badgeCode',
  'status',
])
const decideBody = object({ applicationId: digits, approve: { type: 'boolean' }, reason: { type: 'string', maxLength: 200 } }, ['applicationId', 'approve'])
const accountQuery = object({ username }, ['username'])
const coverBody = object({ username, ossId: digits }, ['username', 'ossId'])

export default async function badgeAdminRoutes(app, { state, origin }) {
  app.addHook('onRequest', loopbackOnly)
  const { badges } = state
  const refusals = (work) => async (request) => {
    try {
      return await work(request)
    } catch (error) {
      if (error instanceof Refusal && error.status === 200) throw httpRefusal(error.code === 500 ? 409 : error.code, error.message)
      throw error
    }
  }
  const plain = (record) => ({ ...record, evidenceOssIds: record.evidenceOssIds ? [...record.evidenceOssIds] : undefined })

  app.post(
    '/grant',
    { schema: { body: grantBody } },
    refusals(async (request) => {
      const { username: name, badgeCode: code, ...options } = request.body
      return ok(plain(badges.grant(state.accounts.named(name), badgeByCode(code), options)))
    }),
  )

  app.post(
    '/status',
    { schema: { body: statusBody } },
    refusals(async (request) =>
      ok(plain(badges.setStatus(state.accounts.named(request.body.username), badgeByCode(request.body.badgeCode), request.body.status))),
    ),
  )

  app.post(
    '/decide',
    { schema: { body: decideBody } },
    refusals(async (request) => ok(plain(badges.decide(request.body.applicationId, request.body)))),
  )

  app.get('/owned', { schema: { querystring: accountQuery } }, async (request) => {
    const account = state.accounts.named(request.query.username)
    return ok(
      badges
        .recordsOf(account)
        .map((record) => ({ ...record, badgeCode: CATALOGUE.find((badge) => badge.id === record.badgeId).badgeCode, activeNow: badges.activeNow(record) })),
    )
  })

  app.get('/applications', { schema: { querystring: accountQuery } }, async (request) =>
    ok(badges.applicationsOf(state.accounts.named(request.query.username)).map(plain)),
  )

  app.post('/cover', { schema: { body: coverBody } }, async (request) => {
    const record = state.providers.ofAccount(state.accounts.named(request.body.username))
    if (!record) throw httpRefusal(404, '大神档案不存在')
    const file = state.uploads.get(request.body.ossId)
    if (!file) throw httpRefusal(404, '图片不存在')
    record.shop.coverOssId = request.body.ossId
    record.shop.coverAssetId = ''
    record.shop.coverUrl = fileUrl(origin(), request.body.ossId, file.name)
    return ok({ coverOssId: record.shop.coverOssId, coverAvatarVerified: record.shop.coverAvatarVerified })
  })
}
