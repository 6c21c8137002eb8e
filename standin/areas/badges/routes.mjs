// The badge calls: the catalogue, the caller's badges and applications, applying with a
// form and evidence, cancelling an application in review, wearing. Writes are a
// provider's only (403 otherwise) and touch only the caller's own records; a stale
// `version` is 409. Service-bound badges need the provider's active authorization of
// that service type.
import { isProviderAccount } from '../orders/views.mjs'
import { serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { fileUrl } from '../files/state.mjs'
import { CATALOGUE, badgeById } from './state.mjs'
import { idParams, noQuery, object } from '../../schema.mjs'

const digits = { type: 'string', pattern: '^[0-9]{1,19}$' }
const version = {
  anyOf: [
    { type: 'integer', minimum: 0 },
    { type: 'string', pattern: '^[0-9]{1,12}$' },
  ],
}
const applyBody = object(
  {
    gameId: digits,
    formData: {
      type: 'object',
      maxProperties: 20,
      propertyNames: { pattern: '^[A-Za-z][A-Za-z0-9_]{0,39}$' },
      additionalProperties: { type: 'string', maxLength: 1000 },
    },
    evidenceOssIds: { type: 'array', maxItems: 20, items: digits },
  },
  ['formData', 'evidenceOssIds'],
)
const cancelBody = object({ version }, ['version'])
const wearBody = object({ worn: { type: 'boolean' } }, ['worn'])

const timeText = (ms) => (ms === null || ms === undefined ? null : serverTimeText(ms))
const LABEL = { COMPANION: '陪', COACHING: '练' }

// Why the account may not hold a badge bound to `serviceType` ('' when it may).
export function serviceRefusal(state, account, serviceType) {
  const record = state.providers.ofAccount(account)
  if (!record) return '尚未入驻大神服务'
  if (!record.operating) return '大神档案已被运营停用'
  const active = record.authorizations.some((item) => item.serviceType === serviceType && ['APPROVED', 'ACTIVE'].includes(item.status))
  return active ? '' : `尚未获得${LABEL[serviceType] ?? serviceType}服务授权`
}

export const wireBadge = (badge) => ({ ...badge })

export default async function badgeRoutes(app, { state, origin }) {
  const { badges } = state
  const own =
    (handler, { provider = false } = {}) =>
    async (request) => {
      if (provider && !isProviderAccount(state, request.account)) throw new Refusal(403, '当前账号还不是大神，无法操作勋章')
      return handler(request, request.account)
    }
  const urlOf = (ossId) => {
    const file = state.uploads.get(ossId)
    return file ? fileUrl(origin(), ossId, file.name) : ''
  }

  const wireOwned = (record) => {
    const badge = badgeById(record.badgeId)
    return {
      userBadgeId: record.id,
      badgeId: record.badgeId,
      badgeCode: badge.badgeCode,
      version: record.version,
      status: record.status,
      obtainedTime: timeText(record.obtainedAt),
      effectiveTime: timeText(record.effectiveAt),
      expireTime: timeText(record.expireAt),
      worn: record.worn,
      credentialLabel: record.credentialLabel,
      rankCredentials: record.rankCredentials.map((item) => ({ ...item })),
      badge: wireBadge(badge),
    }
  }
  const wireApplication = (record) => {
    const badge = badgeById(record.badgeId)
    return {
      applicationId: record.id,
      applicationNo: record.applicationNo,
      badgeId: record.badgeId,
      badgeCode: badge.badgeCode,
      badgeName: badge.badgeName,
      status: record.status,
      version: record.version,
      appliedTime: timeText(record.appliedAt),
      reviewedTime: timeText(record.reviewedAt),
      rejectReason: record.rejectReason,
      evidenceOssIds: [...record.evidenceOssIds],
      evidenceUrls: record.evidenceOssIds.map(urlOf),
    }
  }

  app.get(
    '/app/badges',
    route('badges.catalogue', { querystring: noQuery }),
    own(async () => ok(CATALOGUE.map(wireBadge))),
  )

  app.get(
    '/app/badges/me',
    route('badges.mine', { querystring: noQuery }),
    own(async (request, account) => ok({ records: badges.recordsOf(account).map(wireOwned) })),
  )

  app.get(
    '/app/badges/applications/me',
    route('badges.applications', { querystring: noQuery }),
    own(async (request, account) => {
      const rows = badges
        .applicationsOf(account)
        .sort((a, b) => a.appliedAt - b.appliedAt || Number(a.id) - Number(b.id))
        .map(wireApplication)
      return ok({ rows, total: rows.length })
    }),
  )

  app.post(
    '/app/badges/:id/apply',
    route('badges.apply', { params: idParams, body: applyBody }),
    own(
      async (request, account) => {
        const badge = badgeById(request.params.id)
        if (!badge) throw new Refusal(500, '勋章不存在')
        const record = badges.apply(account, badge, request.body, {
          eligibility: (serviceType) => serviceRefusal(state, account, serviceType),
          ownsUpload: (ossId) => state.uploads.get(ossId)?.ownerId === account.id,
        })
        return ok(wireApplication(record), '申请已提交')
      },
      { provider: true },
    ),
  )

  app.put(
    '/app/badges/applications/:id/cancel',
    route('badges.cancel', { params: idParams, body: cancelBody }),
    own(async (request, account) => ok(wireApplication(badges.cancel(account, request.params.id, request.body.version)), '申请已取消'), { provider: true }),
  )

  app.put(
    '/app/badges/me/:id/wear',
    route('badges.wear', { params: idParams, body: wearBody }),
    own(async (request, account) => ok(wireOwned(badges.wear(account, request.params.id, request.body.worn))), { provider: true }),
  )
}
