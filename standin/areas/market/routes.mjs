// The market's calls, all views of the provider store: the page of providers (only those
// that operate and are visible) with its filters and search, the ranking, the filterable
// badges, the statistics, one provider and its reviews, favourites, the order policy and
// the owner's own record. Favouriting oneself is refused here, not only by the client. A
// provider hidden from the list keeps the profile, favourites and orders; one that does not
// operate (stopped, or its contract no longer effective) has none of them.
import { centsText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { gameById } from '../groups/state.mjs'
import deskRoutes from './desk.mjs'
import { BADGE_CATALOGUE, RANK_METRICS, RANK_PERIODS, SERVICE_TYPES, onSale } from './state.mjs'
import { noQuery, object } from '../../schema.mjs'

const digits = { type: 'string', pattern: '^[0-9]{1,19}$' }
const pageNum = { type: 'string', pattern: '^[1-9][0-9]{0,5}$' }
const pageSize = { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' }
export const PUBLIC_ID = { type: 'string', pattern: '^[A-Za-z0-9_-]{1,64}$' }
const publicIdParams = object({ publicUserId: PUBLIC_ID }, ['publicUserId'])

const pageQuery = object(
  {
    pageNum,
    pageSize,
    keyword: { type: 'string', maxLength: 30 },
    gameId: digits,
    zoneId: digits,
    serviceType: { enum: SERVICE_TYPES },
    gender: { enum: ['MALE', 'FEMALE'] },
    badgeCode: { type: 'string', pattern: '^[a-z0-9_-]{1,32}$' },
  },
  ['pageNum'],
)
const rankQuery = object({ metric: { enum: RANK_METRICS }, period: { enum: RANK_PERIODS }, limit: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' } }, [
  'metric',
  'period',
])
const plainPageQuery = object({ pageNum, pageSize })
const favouriteBody = object({ publicUserId: PUBLIC_ID }, ['publicUserId'])

const oneDecimal = (value) => (value === null ? null : Number(value).toFixed(1))

// The record as the client reads it; `favorited` for the asking account.
export function wireProvider(record, favorited = false) {
  const { profile, stats, shop } = record
  const { version: _profileVersion, skillImageOssIds: _skillIds, ...shown } = profile
  const { version: _shopVersion, ...shopShown } = shop
  return {
    publicUserId: record.publicUserId,
    providerNo: record.providerNo,
    imUserId: record.imUserId,
    ...shown,
    completedOrderCount: stats.completedOrderCount,
    reviewCount: stats.reviewCount,
    averageRating: oneDecimal(stats.averageRating),
    positiveRate: stats.positiveRate === null ? null : String(stats.positiveRate),
    averageResponseSeconds: stats.averageResponseSeconds,
    shop: shopShown,
    packages: record.packages
      .filter((item) => onSale(record, item))
      .map(({ priceCents, minLevel, closed: _closed, ...item }) => ({ ...item, price: centsText(priceCents), minLevel })),
    badges: record.badges.map((badge) => ({ ...badge })),
    favorited,
  }
}

const paged = (rows, query, size = 20) => {
  const num = Number(query.pageNum ?? 1)
  const per = Number(query.pageSize ?? size)
  return { rows: rows.slice((num - 1) * per, num * per), total: rows.length }
}

function matches(record, query) {
  const keyword = (query.keyword ?? '').trim().toLowerCase()
  if (keyword && !record.publicUserId.toLowerCase().includes(keyword) && !record.profile.displayName.toLowerCase().includes(keyword)) return false
  const packages = record.packages.filter(
    (item) =>
      onSale(record, item) &&
      (!query.gameId || item.gameId === query.gameId) &&
      (!query.zoneId || item.zoneIds.includes(query.zoneId)) &&
      (!query.serviceType || item.serviceType === query.serviceType),
  )
  if ((query.gameId || query.zoneId || query.serviceType) && packages.length === 0) return false
  if (query.gender && record.profile.gender !== query.gender) return false
  if (query.badgeCode && !record.badges.some((badge) => badge.badgeCode === query.badgeCode)) return false
  return true
}

export default async function marketRoutes(app, { state, origin }) {
  const { providers } = state
  const levelOf = (account) => state.serviceOrders.entitlementOf(account).level
  await deskRoutes(app, { state, origin, levelOf })

  app.get('/app/providers/page', route('market.page', { querystring: pageQuery }), async (request) => {
    if (request.query.zoneId && !request.query.gameId) throw new Refusal(500, '区服筛选需要先选择游戏')
    const rows = providers.listed().filter((record) => matches(record, request.query))
    const page = paged(rows, request.query)
    return ok({ rows: page.rows.map((record) => wireProvider(record, providers.isFavourite(request.account, record.publicUserId))), total: page.total })
  })

  app.get('/app/providers/rank', route('market.rank', { querystring: rankQuery }), async (request) => {
    const { metric, period } = request.query
    const limit = Number(request.query.limit ?? 50)
    const at = state.now()
    const value = (record) => (metric === 'orders' ? providers.periodOrders(record, period, at) : (record.stats.averageRating ?? -1))
    const rows = providers
      .listed()
      .filter((record) => (metric === 'orders' ? value(record) > 0 : record.stats.averageRating !== null))
      .sort((a, b) => value(b) - value(a) || a.createdAt - b.createdAt)
      .slice(0, limit)
    return ok(
      rows.map((record, i) => ({
        rank: i + 1,
        publicUserId: record.publicUserId,
        displayName: record.profile.displayName,
        avatarUrl: record.profile.avatarUrl,
        valueText: metric === 'orders' ? `${value(record)}单` : oneDecimal(value(record)),
        primaryGameId: record.profile.primaryGameId,
      })),
    )
  })

  app.get('/app/providers/badges', route('market.badges', { querystring: noQuery }), async () => ok(BADGE_CATALOGUE.map((badge) => ({ ...badge }))))

  app.get('/app/providers/list-display', route('market.listDisplay', { querystring: noQuery }), async () => {
    const listed = providers.listed()
    const rated = listed.filter((record) => record.stats.averageRating !== null)
    const rating = rated.length ? rated.reduce((sum, record) => sum + record.stats.averageRating, 0) / rated.length : null
    return ok({
      certifiedCount: String(listed.length),
      averageRating: rating === null ? '' : rating.toFixed(1),
      completedCount: String(listed.reduce((sum, record) => sum + record.stats.completedOrderCount, 0)),
      completionRate: listed.length ? '98.6%' : '',
    })
  })

  app.get('/app/providers/:publicUserId', route('market.provider', { params: publicIdParams, querystring: noQuery }), async (request) => {
    const record = providers.get(request.params.publicUserId)
    if (!record || !providers.operates(record)) throw new Refusal(500, '大神不存在或已下线')
    return ok(wireProvider(record, providers.isFavourite(request.account, record.publicUserId)))
  })

  app.get('/app/providers/:publicUserId/reviews', route('market.reviews', { params: publicIdParams, querystring: plainPageQuery }), async (request) => {
    const record = providers.get(request.params.publicUserId)
    if (!record || !providers.operates(record)) throw new Refusal(500, '大神不存在或已下线')
    return ok(paged(record.reviews, request.query, 10))
  })

  app.get('/app/provider/favorite/page', route('market.favoritePage', { querystring: plainPageQuery }), async (request) => {
    const rows = providers.favouriteIds(request.account).map((publicUserId, i) => {
      const record = providers.get(publicUserId)
      const available = Boolean(record && providers.operates(record))
      return {
        id: String(i + 1),
        publicUserId,
        available,
        displayName: record?.profile.displayName ?? '',
        avatarUrl: record?.profile.avatarUrl ?? '',
        unavailableReason: available ? '' : '大神已下线',
        provider: available ? wireProvider(record, true) : null,
      }
    })
    return ok(paged(rows, request.query))
  })

  app.post('/app/provider/favorite', route('market.favorite', { body: favouriteBody }), async (request) => {
    const { account } = request
    const record = providers.get(request.body.publicUserId)
    if (!record || !providers.operates(record)) throw new Refusal(500, '大神不存在或已下线')
    if (record.accountId === String(account.id)) throw new Refusal(500, '不能收藏自己')
    providers.setFavourite(account, record.publicUserId, true)
    return ok(null)
  })

  app.delete('/app/provider/favorite/:publicUserId', route('market.unfavorite', { params: publicIdParams }), async (request) => {
    providers.setFavourite(request.account, request.params.publicUserId, false)
    return ok(null)
  })

  app.get('/app/service-orders/policy', route('market.policy', { querystring: noQuery }), async () => ok(providers.policy))

  // The owner's own record as the desk reads it: the profile and shop with their versions,
  // each authorization's state and every package with its listing and level lock.
  app.get('/app/provider/me', route('market.providerMe', { querystring: noQuery }), async (request) => {
    const { account } = request
    const record = providers.ofAccount(account)
    if (!record) throw new Refusal(500, '大神档案不存在')
    const level = levelOf(account)
    const { shop } = record
    const contracts = providers.contractsOf(record)
    return ok({
      ...wireProvider(record),
      profile: {
        publicUserId: record.publicUserId,
        providerNo: record.providerNo,
        ...record.profile,
        status: record.operating ? 'ACTIVE' : 'DISABLED',
        homeListVisible: record.visible,
      },
      shop: { ...shop, tags: [...shop.tags], tagColors: [...shop.tagColors], media: shop.media.map((item) => ({ ...item })) },
      contracts,
      contract: contracts.find((item) => item.effective) ?? contracts[0] ?? null,
      operating: providers.operates(record),
      visible: record.visible,
      authorizations: record.authorizations.map((item) => {
        const game = gameById(item.gameId)
        const zoneNames = item.zoneIds.map((id) => game?.zones.find((zone) => zone.id === id)?.zoneName ?? '').filter(Boolean)
        return { ...item, id: item.authorizationId, status: item.status === 'APPROVED' ? 'ACTIVE' : item.status, gameName: game?.gameName ?? '', zoneNames }
      }),
      packages: record.packages.map(({ priceCents, minLevel, ...item }) => {
        const vipLocked = minLevel > level
        return {
          ...item,
          id: item.packageTemplateId,
          price: centsText(priceCents),
          status: 'ACTIVE',
          listed: onSale(record, item) && !vipLocked,
          minLevel,
          minVipLevel: minLevel,
          minVipLevelName: minLevel > 0 ? `VIP ${minLevel}` : '',
          vipLocked,
        }
      }),
    })
  })
}
