// The provider calls: the market page and its ranking, badges and statistics, one
// provider and its reviews, favourites and the order policy. Public ids are checked
// against their pattern before any request and encoded as path segments.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, bool, decodeData, decodePage, envelopeBody, httpUrl, int, nullableInt, objects, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { firstPageCache as defaultFirstPageCache, listDisplayCache } from './marketCaches.js'
import { isPublicUserId, providerFrom } from './providerRecord.js'

export const ProviderFallback = Object.freeze({
  page: '获取大神列表失败',
  rank: '获取大神榜单失败',
  badges: '获取可筛勋章失败',
  policy: '获取订单政策失败',
  listDisplay: '获取大神列表展示配置失败',
  provider: '大神资料暂时不可用',
  reviews: '加载评价失败',
  favoritePage: '加载大神收藏失败',
  favorite: '收藏大神失败',
  unfavorite: '取消收藏大神失败',
})

export const PAGE_SIZE = 20
export const REVIEW_PAGE_SIZE = 10

export const DEFAULT_ORDER_POLICY = Object.freeze({
  acceptTimeoutHours: 24,
  autoConfirmHours: 72,
  reviewTimeoutDays: 7,
  payTimeoutHours: 24,
  homeSelfService: true,
  hallTimeoutMinutes: 60,
})

// A missing or non-positive value takes its default; self-service only when the server says true.
export function orderPolicyFrom(raw) {
  const source = asObject(raw) ?? {}
  const positive = (name) => {
    const value = nullableInt(source[name])
    return value !== null && value > 0 ? value : DEFAULT_ORDER_POLICY[name]
  }
  return {
    acceptTimeoutHours: positive('acceptTimeoutHours'),
    autoConfirmHours: positive('autoConfirmHours'),
    reviewTimeoutDays: positive('reviewTimeoutDays'),
    payTimeoutHours: positive('payTimeoutHours'),
    homeSelfService: source.homeSelfService === true,
    hallTimeoutMinutes: positive('hallTimeoutMinutes'),
  }
}

// Each statistic as text, "--" when empty.
export function listDisplayFrom(raw) {
  const source = asObject(raw) ?? {}
  const shown = (name) => text(source[name]) || '--'
  return {
    certifiedCount: shown('certifiedCount'),
    averageRating: shown('averageRating'),
    completedCount: shown('completedCount'),
    completionRate: shown('completionRate'),
  }
}

export const rankRowFrom = (raw) => ({
  rank: int(raw.rank),
  publicUserId: text(raw.publicUserId),
  displayName: text(raw.displayName),
  avatarUrl: httpUrl(raw.avatarUrl),
  valueText: text(raw.valueText),
  primaryGameId: text(raw.primaryGameId),
})

export const reviewFrom = (raw) => ({
  reviewerName: text(raw.reviewerName),
  reviewerAvatarUrl: httpUrl(raw.reviewerAvatarUrl),
  rating: int(raw.rating),
  content: text(raw.content),
  reviewTime: text(raw.reviewTime),
})

export const favoriteFrom = (raw) => {
  const provider = asObject(raw.provider)
  return {
    id: text(raw.id),
    publicUserId: text(raw.publicUserId),
    available: bool(raw.available),
    displayName: text(raw.displayName),
    avatarUrl: httpUrl(raw.avatarUrl),
    unavailableReason: text(raw.unavailableReason),
    provider: provider ? providerFrom(provider) : null,
  }
}

const FILTERS = ['keyword', 'gameId', 'zoneId', 'serviceType', 'gender', 'badgeCode']

// The query of a page: only the filters that are set; the zone only with a game.
export function pageParams({ pageNum = 1, pageSize = PAGE_SIZE, keyword, gameId, zoneId, serviceType, gender, badgeCode } = {}) {
  const params = { pageNum, pageSize }
  const set = {
    keyword: text(keyword).toLowerCase(),
    gameId: text(gameId),
    zoneId: text(gameId) ? text(zoneId) : '',
    serviceType: text(serviceType),
    gender: text(gender),
    badgeCode: text(badgeCode).toLowerCase(),
  }
  for (const name of FILTERS) if (set[name]) params[name] = set[name]
  return params
}

export const isDefaultView = (params) => params.pageNum === 1 && FILTERS.every((name) => !params[name])

export function createProviderRepository(api, { firstPageCache = defaultFirstPageCache, statisticsCache = listDisplayCache } = {}) {
  async function call(fallback, send, decode) {
    try {
      return decode((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const checkedId = (publicUserId, fallback) => {
    if (!isPublicUserId(publicUserId)) throw new ApiError(fallback)
    return publicUserId
  }

  return Object.freeze({
    async page(query = {}) {
      const params = pageParams(query)
      return call(
        ProviderFallback.page,
        () => api.get(ApiPath.providersPage, { params }),
        (raw, fb) => {
          const page = decodePage(raw, (row) => row, fb)
          // Only the default view's first page is kept, as the server answered it.
          if (isDefaultView(params) && params.pageSize === PAGE_SIZE) firstPageCache.store(page.rows, page.total)
          return { rows: page.rows.map(providerFrom), total: page.total }
        },
      )
    },

    rank: ({ metric, period, limit }) =>
      call(
        ProviderFallback.rank,
        () => api.get(ApiPath.providersRank, { params: { metric, period, limit } }),
        (raw, fb) => objects(decodeData(raw, fb), rankRowFrom),
      ),

    filterableBadges: () =>
      call(
        ProviderFallback.badges,
        () => api.get(ApiPath.providersBadges),
        (raw, fb) =>
          objects(decodeData(raw, fb), (badge) => ({
            code: text(badge.badgeCode ?? badge.code).toLowerCase(),
            badgeName: text(badge.badgeName),
            iconUrl: httpUrl(badge.iconUrl),
          })).filter((badge) => badge.code && badge.code !== 'platform'),
      ),

    orderPolicy: () =>
      call(
        ProviderFallback.policy,
        () => api.get(ApiPath.serviceOrderPolicy),
        (raw, fb) => orderPolicyFrom(envelopeBody(raw, fb).data),
      ),

    listDisplay: () =>
      call(
        ProviderFallback.listDisplay,
        () => api.get(ApiPath.providersListDisplay),
        (raw, fb) => {
          const data = asObject(decodeData(raw, fb)) ?? {}
          statisticsCache.store(data)
          return listDisplayFrom(data)
        },
      ),

    // The statistics last answered, or null.
    cachedListDisplay() {
      const raw = statisticsCache.read()
      return raw ? listDisplayFrom(raw) : null
    },

    // The cached first page of the default view, mapped, or null.
    cachedFirstPage: () => firstPageCache.read(providerFrom),

    publicProvider: async (publicUserId) =>
      call(
        ProviderFallback.provider,
        () => api.get(apiSubPath(ApiPath.providers, checkedId(publicUserId, ProviderFallback.provider))),
        (raw, fb) => {
          const data = asObject(decodeData(raw, fb))
          if (!data) throw new ApiError(fb)
          return providerFrom(data)
        },
      ),

    publicReviews: async (publicUserId, pageNum = 1, pageSize = REVIEW_PAGE_SIZE) =>
      call(
        ProviderFallback.reviews,
        () => api.get(apiSubPath(ApiPath.providers, checkedId(publicUserId, ProviderFallback.reviews), 'reviews'), { params: { pageNum, pageSize } }),
        (raw, fb) => decodePage(raw, reviewFrom, fb),
      ),

    favoritePage: (pageNum = 1, pageSize = PAGE_SIZE) =>
      call(
        ProviderFallback.favoritePage,
        () => api.get(ApiPath.providerFavoritePage, { params: { pageNum, pageSize } }),
        (raw, fb) => decodePage(raw, favoriteFrom, fb),
      ),

    setFavorite: async (publicUserId, favorite) => {
      const fallback = favorite ? ProviderFallback.favorite : ProviderFallback.unfavorite
      return call(
        fallback,
        () => {
          const id = checkedId(publicUserId, fallback)
          return favorite ? api.post(ApiPath.providerFavorite, { publicUserId: id }) : api.delete(apiSubPath(ApiPath.providerFavorite, id))
        },
        (raw, fb) => void decodeData(raw, fb),
      )
    },
  })
}

export const providerRepository = createProviderRepository(http)
