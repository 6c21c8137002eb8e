// The one provider store: each provider's profile, authorizations (game, service type,
// zones), shop, packages (prices in whole cents, an optional level lock), badges, reviews
// and counts, plus every account's favourites and the order policy. The market's
// endpoints are views of it and list only providers that operate and are visible; later
// areas (the provider desk, orders) write to the same records. A provider operates while
// the operator has not stopped it and, once it has a contract in force, while one is
// effective on the clock.
import { serverTimeText } from '../../wire.mjs'
import { GAMES } from '../groups/state.mjs'

export const SERVICE_TYPES = Object.freeze(['COMPANION', 'COACHING'])
export const RANK_METRICS = Object.freeze(['orders', 'rating'])
export const RANK_PERIODS = Object.freeze(['day', 'week', 'month'])
export const DEFAULT_POLICY = Object.freeze({
  acceptTimeoutHours: 24,
  autoConfirmHours: 72,
  reviewTimeoutDays: 7,
  payTimeoutHours: 24,
  homeSelfService: true,
  hallTimeoutMinutes: 60,
  // A dispatch order the staff member in charge has not published by then goes to the hall.
  csDispatchMinutes: 30,
})
// Public ids of generated providers (no account behind them) start here.
const FIRST_GENERATED_ID = 1940000000000000001n
const NAMES = ['星河', '夜雨', '青柠', '白夜', '阿狸', '北风', '初夏', '鹿鸣', '南栀', '苏打', '木棉', '知秋']
const BADGES = [
  { badgeCode: 'gold', badgeName: '金牌大神', iconUrl: '' },
  { badgeCode: 'fun', badgeName: '快乐陪玩', iconUrl: '' },
  { badgeCode: 'rank', badgeName: '段位认证', iconUrl: '' },
  { badgeCode: 'platform', badgeName: '平台认证', iconUrl: '' },
]
export const BADGE_CATALOGUE = Object.freeze(BADGES.map((badge) => Object.freeze(badge)))

const clone = (value) => structuredClone(value)
const DAY_MS = 24 * 3600 * 1000
const EXPIRING_MS = 30 * DAY_MS
const serverMs = (text) => Date.parse(`${String(text).replace(' ', 'T')}+08:00`)
// Contracts that were signed through: one still waiting for review, deposit or its start
// date tells nothing yet about whether the provider may run its business.
const SIGNED = new Set(['ACTIVE', 'EXPIRED', 'TERMINATED'])

// A record's contracts with their flags at `now`: onboarding's (drafts left out) and the
// one seeded with the record.
export function recordContracts(record, onboardingContracts, now) {
  const own = onboardingContracts.filter((item) => item.status !== 'DRAFT')
  const seeded =
    record.contractDays === null
      ? []
      : [
          {
            contractNo: `S${record.providerNo}`,
            status: 'ACTIVE',
            startTime: serverTimeText(record.createdAt - DAY_MS),
            endTime: serverTimeText(record.createdAt + record.contractDays * DAY_MS),
          },
        ]
  return [...own, ...seeded].map((item) => {
    const start = serverMs(item.startTime)
    const end = serverMs(item.endTime)
    const effective = item.status === 'ACTIVE' && start <= now && now <= end
    return {
      contractNo: item.contractNo,
      contractType: item.contractType ?? 'INITIAL',
      status: item.status === 'ACTIVE' && end < now ? 'EXPIRED' : item.status,
      startTime: item.startTime,
      endTime: item.endTime,
      effective,
      expired: item.status === 'EXPIRED' || end < now,
      expiring: effective && end - now <= EXPIRING_MS,
      depositStatus: item.depositStatus ?? 'NOT_REQUIRED',
      scopes: [],
    }
  })
}

// Not stopped by the operator and, with a signed contract, under an effective one. A
// provider set up without any contract (seeded for other areas' tests) keeps operating.
export const operatesUnder = (record, contracts) =>
  record.operating && (!contracts.some((item) => SIGNED.has(item.status)) || contracts.some((item) => item.effective))

// A package sells while it is open and its direction is in service: a suspended direction
// (a grace past the membership) shows its packages to no buyer and takes no order.
export const inService = (record, item) => record.authorizations.some((auth) => auth.authorizationId === item.authorizationId && auth.status === 'APPROVED')
export const onSale = (record, item) => !item.closed && inService(record, item)

// A complete record from an entry of the admin API or the seed; missing parts get
// plain defaults, so a test names only what it is about.
export function providerRecord(entry, { publicUserId, imUserId, providerNo, createdAt }) {
  const packages = (entry.packages ?? []).map((item, i) => ({
    packageTemplateId: item.packageTemplateId ?? `${providerNo}${String(i + 1).padStart(2, '0')}`,
    authorizationId: item.authorizationId ?? `${providerNo}-${item.gameId ?? '1'}-${item.serviceType ?? 'COMPANION'}`,
    packageName: item.packageName ?? `套餐 ${i + 1}`,
    description: item.description ?? '',
    priceCents: item.priceCents ?? 1000,
    durationMinutes: item.durationMinutes ?? 60,
    serviceSpec: item.serviceSpec ?? '',
    gameId: String(item.gameId ?? '1'),
    serviceType: item.serviceType ?? 'COMPANION',
    groupId: item.groupId ?? '',
    groupName: item.groupName ?? '',
    zoneIds: (item.zoneIds ?? []).map(String),
    minLevel: item.minLevel ?? 0,
    // Closed by the provider from the desk: not shown to buyers and not orderable.
    closed: item.closed ?? false,
  }))
  const authorizations = new Map()
  for (const item of packages) {
    const auth = authorizations.get(item.authorizationId) ?? {
      authorizationId: item.authorizationId,
      gameId: item.gameId,
      serviceType: item.serviceType,
      zoneIds: [],
      status: 'APPROVED',
    }
    for (const zoneId of item.zoneIds) if (!auth.zoneIds.includes(zoneId)) auth.zoneIds.push(zoneId)
    authorizations.set(item.authorizationId, auth)
  }
  const completed = entry.completedOrderCount ?? 0
  return {
    publicUserId,
    imUserId,
    accountId: entry.accountId ?? null,
    providerNo,
    operating: entry.operating ?? true,
    visible: entry.visible ?? true,
    // A contract seeded with the record (days from its creation), for providers set up
    // without onboarding.
    contractDays: entry.contractDays ?? null,
    createdAt,
    profile: {
      displayName: entry.displayName ?? `大神${providerNo}`,
      introduction: entry.introduction ?? '',
      skillText: entry.skillText ?? '',
      skillImageUrls: entry.skillImageUrls ?? [],
      skillImageOssIds: [],
      avatarUrl: entry.avatarUrl ?? '',
      gender: entry.gender ?? 'FEMALE',
      acceptStatus: entry.acceptStatus ?? 'INSTANT',
      orderFull: entry.orderFull ?? false,
      primaryGameId: String(entry.primaryGameId ?? packages[0]?.gameId ?? ''),
      displayGameIds: (entry.displayGameIds ?? [...new Set(packages.map((item) => item.gameId))]).map(String),
      version: 1,
    },
    stats: {
      completedOrderCount: completed,
      reviewCount: entry.reviewCount ?? 0,
      averageRating: entry.averageRating ?? null,
      positiveRate: entry.positiveRate ?? null,
      averageResponseSeconds: entry.averageResponseSeconds ?? null,
      // Orders by period for the ranking: these seeded counts plus the confirmed orders
      // (`completions`, times on the stand-in's clock) within the last day, week or month.
      completions: [],
      periodOrders: {
        day: entry.periodOrders?.day ?? Math.min(completed, 3),
        week: entry.periodOrders?.week ?? Math.min(completed, 12),
        month: entry.periodOrders?.month ?? completed,
      },
    },
    shop: {
      shopName: entry.shopName ?? '',
      announcement: entry.announcement ?? '',
      tags: entry.shopTags ?? [],
      tagColors: entry.shopTagColors ?? [],
      coverAssetId: entry.coverAssetId ?? '',
      coverUrl: entry.coverUrl ?? '',
      coverOssId: entry.coverOssId ?? '',
      coverAvatarVerified: entry.coverAvatarVerified ?? false,
      media: (entry.mediaUrls ?? []).map((url) => ({ url })),
      status: entry.shopStatus ?? 'PUBLISHED',
      version: 1,
    },
    authorizations: [...authorizations.values()],
    packages,
    badges: (entry.badges ?? []).map((badge) => ({
      badgeCode: badge.badgeCode,
      badgeName: badge.badgeName ?? BADGES.find((known) => known.badgeCode === badge.badgeCode)?.badgeName ?? badge.badgeCode,
      iconUrl: badge.iconUrl ?? '',
      credentialLabel: badge.credentialLabel ?? '',
      userSummary: badge.userSummary ?? '',
      userDescription: badge.userDescription ?? '',
      obtainDescription: badge.obtainDescription ?? '',
      worn: badge.worn ?? false,
      rankCredentials: badge.rankCredentials ?? [],
    })),
    reviews: (entry.reviews ?? []).map((review) => ({ reviewerName: '', reviewerAvatarUrl: '', rating: 5, content: '', reviewTime: '', ...review })),
  }
}

// A varied provider for demos and the benchmark: the i-th of a generated batch.
export function generatedEntry(i) {
  const game = GAMES[i % GAMES.length]
  const coaching = i % 3 === 0
  const zoneIds = game.zones.length ? [game.zones[i % game.zones.length].id] : []
  const rated = i % 4 !== 3
  return {
    displayName: `${NAMES[i % NAMES.length]}${i + 1}`,
    gender: i % 2 ? 'MALE' : 'FEMALE',
    acceptStatus: ['INSTANT', 'BUSY', 'ONLINE'][i % 3],
    skillText: coaching ? '上分教学 · 复盘指导' : '温柔陪玩 · 语音开黑',
    completedOrderCount: (i * 37) % 500,
    reviewCount: (i * 11) % 120,
    averageRating: rated ? Number((4 + ((i * 7) % 10) / 10).toFixed(1)) : null,
    positiveRate: rated ? 95 + (i % 5) : null,
    averageResponseSeconds: 20 + ((i * 13) % 600),
    coverAssetId: ['neon', 'sakura', 'arena', 'starrail', 'default'][i % 5],
    badges: i % 2 === 0 ? [{ badgeCode: BADGES[i % 3].badgeCode, worn: i % 4 === 0 }] : [],
    packages: [
      {
        gameId: game.id,
        serviceType: coaching ? 'COACHING' : 'COMPANION',
        packageName: coaching ? '上分一局' : '陪玩一小时',
        priceCents: 1500 + (i % 10) * 500,
        zoneIds,
      },
    ],
  }
}

const PERIOD_MS = Object.freeze({ day: DAY_MS, week: 7 * DAY_MS, month: 30 * DAY_MS })

export function createProviderStore({ now }) {
  let records // public id -> record, in insertion order
  let favourites // account id (text) -> Map(public id -> time added)
  let policy
  let nextGenerated
  let providerNo
  // The badge store, once linked: an account's provider shows its active badges from there.
  let badgeSource = null
  // Onboarding's contracts of a record's account, once linked.
  let contractSource = () => []

  function clear() {
    records = new Map()
    favourites = new Map()
    policy = { ...DEFAULT_POLICY }
    nextGenerated = FIRST_GENERATED_ID
    providerNo = 100001
  }
  clear()

  // Adds or replaces the provider behind an account (or a generated one); answers it.
  function put(entry, account = null) {
    const publicUserId = account ? String(account.id) : String(nextGenerated++)
    const existing = records.get(publicUserId)
    const record = providerRecord(
      { ...entry, accountId: account ? String(account.id) : null },
      {
        publicUserId,
        imUserId: account ? account.imUserId : `u${publicUserId}`,
        providerNo: existing?.providerNo ?? String(providerNo++),
        createdAt: existing?.createdAt ?? now(),
      },
    )
    if (account && badgeSource) showLinkedBadges(record, account, entry)
    records.set(publicUserId, record)
    return record
  }

  // The record's badges and cover check read the badge store at each request, so validity
  // on the clock, wearing and approvals show at once; the entry's badges are granted there.
  function showLinkedBadges(record, account, entry) {
    badgeSource.seed(account, entry.badges ?? [])
    Object.defineProperty(record, 'badges', {
      enumerable: true,
      get: () =>
        badgeSource.shown(account).map(({ record: owned, badge }) => ({
          badgeCode: badge.badgeCode,
          badgeName: badge.badgeName,
          iconUrl: badge.iconUrl,
          credentialLabel: owned.credentialLabel,
          userSummary: badge.userSummary,
          userDescription: badge.userDescription,
          obtainDescription: badge.obtainDescription,
          worn: owned.worn,
          rankCredentials: owned.rankCredentials.map((item) => ({ ...item })),
        })),
    })
    const { shop } = record
    const seeded = shop.coverAvatarVerified
    Object.defineProperty(shop, 'coverAvatarVerified', {
      enumerable: true,
      get: () => seeded || (shop.coverOssId !== '' && badgeSource.certified(account).includes(shop.coverOssId)),
    })
  }

  const contractsOf = (record) => recordContracts(record, record.accountId === null ? [] : contractSource(record.accountId), now())
  const operates = (record) => operatesUnder(record, contractsOf(record))
  const listed = () => [...records.values()].filter((record) => record.visible && operates(record))
  const favouritesOf = (account) => {
    const key = String(account.id)
    if (!favourites.has(key)) favourites.set(key, new Map())
    return favourites.get(key)
  }

  return {
    clear,
    put,
    linkBadges: (source) => (badgeSource = source),
    // `source(accountId)` answers the onboarding contracts of that account.
    linkContracts: (source) => (contractSource = source),
    contractsOf,
    operates,
    // The provider's orders in `period` at `at`: the seeded count and the confirmed ones.
    periodOrders(record, period, at) {
      const since = at - PERIOD_MS[period]
      return record.stats.periodOrders[period] + record.stats.completions.filter((time) => time > since && time <= at).length
    },
    // A confirmed order counts for the provider who served it.
    recordCompletion(account, at) {
      const record = records.get(String(account.id))
      if (!record) return
      record.stats.completedOrderCount += 1
      record.stats.completions.push(at)
    },
    // A buyer's review: newest first, and the count, average and positive rate move with it.
    recordReview(account, review) {
      const record = records.get(String(account.id))
      if (!record) return
      const { stats } = record
      const before = stats.reviewCount
      const mean = (old, value) => (old === null ? value : (old * before + value) / (before + 1))
      stats.averageRating = Number(mean(stats.averageRating, review.rating).toFixed(2))
      stats.positiveRate = Math.round(mean(stats.positiveRate, review.rating >= 4 ? 100 : 0))
      stats.reviewCount = before + 1
      record.reviews.unshift({ reviewerAvatarUrl: '', ...review })
    },
    get: (publicUserId) => records.get(String(publicUserId)) ?? null,
    listed,
    ofAccount: (account) => records.get(String(account.id)) ?? null,
    all: () => [...records.values()],
    isFavourite: (account, publicUserId) => favouritesOf(account).has(String(publicUserId)),
    // Answers whether the set changed.
    setFavourite(account, publicUserId, on) {
      const set = favouritesOf(account)
      const had = set.has(publicUserId)
      if (on && !had) set.set(publicUserId, now())
      if (!on) set.delete(publicUserId)
      return had !== on
    },
    // Newest first.
    favouriteIds: (account) => [...favouritesOf(account).entries()].sort((a, b) => b[1] - a[1]).map(([id]) => id),
    get policy() {
      return clone(policy)
    },
    setPolicy(values) {
      policy = { ...policy, ...values }
      return clone(policy)
    },
    // A handful of providers for local runs: the seeded provider account (under its own
    // nickname, with a contract in force, as its desk and contract page tell) and a few more.
    seed(providerAccount) {
      if (providerAccount) {
        put(
          {
            displayName: providerAccount.nickname,
            contractDays: 365,
            skillText: '巅峰赛教学，带你上王者',
            gender: 'MALE',
            acceptStatus: 'INSTANT',
            completedOrderCount: 326,
            reviewCount: 88,
            averageRating: 4.9,
            positiveRate: 98,
            averageResponseSeconds: 45,
            coverAssetId: 'arena',
            shopName: '阿杰的店',
            badges: [
              {
                badgeCode: 'rank',
                worn: true,
                rankCredentials: [{ gameId: '1', serviceType: 'COACHING', rankCode: 'king', rankLabel: '王者荣耀 · 巅峰赛 · 荣耀王者' }],
              },
              { badgeCode: 'gold' },
            ],
            packages: [
              { gameId: '1', serviceType: 'COACHING', packageName: '巅峰赛教学', priceCents: 5000, zoneIds: ['11', '12'], groupId: 'g1', groupName: '教学' },
              { gameId: '1', serviceType: 'COACHING', packageName: '复盘指导', priceCents: 3000, zoneIds: ['11'], groupId: 'g1', groupName: '教学' },
            ],
            reviews: [{ reviewerName: '小白', rating: 5, content: '讲得很清楚', reviewTime: '2026-01-02 10:00:00' }],
          },
          providerAccount,
        )
      }
      for (let i = 0; i < 6; i += 1) put(generatedEntry(i))
    },
  }
}
