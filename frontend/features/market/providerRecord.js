// The provider record as the market, the profile and the order views read it, with the
// small rules they share: the cover, the accept label, the badges shown, the service
// types and the rank credential.
import { asObject, bool, httpUrl, int, money, nullableInt, objects, strings, text } from '../../api/envelope.js'

// A public id reaches request paths (user cards, chat); anything else is refused before
// any request is made.
export const PUBLIC_USER_ID = /^[A-Za-z0-9_-]{1,64}$/
export const isPublicUserId = (value) => typeof value === 'string' && PUBLIC_USER_ID.test(value)

// Only http(s) addresses are used as pictures; every other server text stays text.

// The cover themes: id, name and the server's resource id (none for "default").
export const COVER_THEMES = Object.freeze(
  [
    ['default', '默认', ''],
    ['neon', '霓虹', '2001'],
    ['sakura', '樱庭', '2002'],
    ['arena', '赛场', '2003'],
    ['starrail', '星轨', '2004'],
    ['cyber', '电路', '2005'],
    ['snow', '雪峰', '2006'],
    ['ocean', '深海', '2007'],
    ['rain', '夜雨', '2008'],
    ['pixel', '像素', '2009'],
    ['gold', '金殿', '2010'],
  ].map(([id, name, resourceId]) => Object.freeze({ id, name, resourceId, url: `/provider_covers/${id}.svg` })),
)
const DEFAULT_COVER = COVER_THEMES[0].url

// A theme id other than "default" -> its picture; else a cover URL; else the theme of that
// resource id; else the default picture.
export function resolveCover({ coverAssetId, coverUrl, coverOssId } = {}) {
  const themeId = text(coverAssetId)
  const theme = themeId !== 'default' && COVER_THEMES.find((entry) => entry.id === themeId)
  if (theme) return theme.url
  const url = httpUrl(coverUrl)
  if (url) return url
  const ossId = text(coverOssId)
  return (ossId && COVER_THEMES.find((entry) => entry.resourceId === ossId)?.url) || DEFAULT_COVER
}

// A page tag's colour: the shop's own for that position, else the palette in turn. The desk
// draws its tags with the same rule.
export const TAG_PALETTE = Object.freeze(['#7C3AED', '#2563EB', '#DB2777', '#D97706', '#059669', '#0891B2', '#DC2626', '#4F46E5'])
const TAG_COLOUR = /^#[0-9A-Fa-f]{6}$/
export const tagColour = (tagColors, index) => {
  const own = tagColors?.[index]
  return typeof own === 'string' && TAG_COLOUR.test(own) ? own : TAG_PALETTE[index % TAG_PALETTE.length]
}

export const AcceptStatus = Object.freeze({
  busy: { label: '忙碌', color: '#F59E0B' },
  instant: { label: '秒接单', color: '#22C55E' },
  bookable: { label: '可预约', color: '#38BDF8' },
})

export function acceptStatusOf(provider) {
  if (provider.orderFull || provider.acceptStatus === 'BUSY') return AcceptStatus.busy
  return provider.acceptStatus === 'INSTANT' ? AcceptStatus.instant : AcceptStatus.bookable
}

const BADGE_RANK = { gold: 0, fun: 1, rank: 2, platform: 8 }
const badgeRank = (code) => BADGE_RANK[code] ?? 4
export const SHOWN_BADGES_MAX = 3

// The worn badges when any is worn, else all by code rank (then record order); never
// "avatar"; at most three.
export function shownBadges(badges) {
  const candidates = badges.filter((badge) => badge.code !== 'avatar')
  const worn = candidates.filter((badge) => badge.worn)
  const ordered = worn.length
    ? worn
    : candidates
        .map((badge, index) => ({ badge, index }))
        .sort((a, b) => badgeRank(a.badge.code) - badgeRank(b.badge.code) || a.index - b.index)
        .map(({ badge }) => badge)
  return ordered.slice(0, SHOWN_BADGES_MAX)
}

// "COMPANION" first, then "COACHING", then any other, from the packages.
export function serviceTypesOf(provider) {
  const types = [...new Set(provider.packages.map((item) => item.serviceType).filter(Boolean))]
  const order = (type) => (type === 'COMPANION' ? 0 : type === 'COACHING' ? 1 : 2)
  return types.sort((a, b) => order(a) - order(b))
}

// The first credential of a badge for the primary game (any game without one): its label
// after the last " · ", shown as "<game> · <label>" when the game's name is known.
export function rankCredential(provider, gameName = () => '') {
  const credentials = provider.badges.flatMap((badge) => badge.rankCredentials)
  const found = credentials.find((credential) => !provider.primaryGameId || credential.gameId === provider.primaryGameId)
  if (!found) return null
  const parts = found.rankLabel.split(' · ')
  const label = parts[parts.length - 1].trim()
  if (!label) return null
  const name = text(gameName(found.gameId))
  return { ...found, label, text: name ? `${name} · ${label}` : label }
}

// A decimal or null (blank or not a number).
function decimal(value) {
  if (value === null || value === undefined || text(value) === '') return null
  const number = Number(text(value))
  return Number.isFinite(number) ? number : null
}

const upper = (value) => text(value).toUpperCase()

export function packageFrom(raw) {
  return {
    packageTemplateId: text(raw.packageTemplateId),
    authorizationId: text(raw.authorizationId),
    packageName: text(raw.packageName),
    description: text(raw.description),
    // Beans as whole cents; null when the server sent no readable amount.
    priceCents: money(raw.price),
    durationMinutes: int(raw.durationMinutes),
    serviceSpec: text(raw.serviceSpec),
    gameId: text(raw.gameId),
    serviceType: upper(raw.serviceType),
    groupId: text(raw.groupId),
    groupName: text(raw.groupName),
    zoneIds: strings(raw.zoneIds),
  }
}

export function badgeFrom(raw) {
  return {
    code: text(raw.badgeCode).toLowerCase(),
    badgeName: text(raw.badgeName),
    iconUrl: httpUrl(raw.iconUrl),
    credentialLabel: text(raw.credentialLabel),
    userSummary: text(raw.userSummary),
    userDescription: text(raw.userDescription),
    obtainDescription: text(raw.obtainDescription),
    worn: bool(raw.worn),
    rankCredentials: objects(raw.rankCredentials, (credential) => ({
      gameId: text(credential.gameId),
      serviceType: upper(credential.serviceType),
      rankCode: text(credential.rankCode),
      rankLabel: text(credential.rankLabel),
    })),
  }
}

export function providerFrom(raw) {
  const shop = asObject(raw.shop) ?? {}
  const media = Array.isArray(shop.media) ? objects(shop.media, (item) => item.url) : strings(shop.mediaUrls)
  return {
    publicUserId: text(raw.publicUserId),
    providerNo: text(raw.providerNo),
    primaryGameId: text(raw.primaryGameId),
    displayGameIds: strings(raw.displayGameIds),
    displayName: text(raw.displayName),
    introduction: text(raw.introduction),
    skillText: text(raw.skillText),
    skillImageUrls: strings(raw.skillImageUrls).map(httpUrl).filter(Boolean),
    avatarUrl: httpUrl(raw.avatarUrl),
    gender: upper(raw.gender),
    acceptStatus: upper(raw.acceptStatus),
    orderFull: bool(raw.orderFull),
    completedOrderCount: int(raw.completedOrderCount),
    reviewCount: int(raw.reviewCount),
    averageRating: decimal(raw.averageRating),
    positiveRate: decimal(raw.positiveRate),
    averageResponseSeconds: nullableInt(raw.averageResponseSeconds),
    shopName: text(shop.shopName),
    announcement: text(shop.announcement),
    shopTags: strings(shop.tags),
    shopTagColors: strings(shop.tagColors),
    coverUrl: resolveCover(shop),
    coverAvatarVerified: bool(shop.coverAvatarVerified),
    mediaUrls: media.map(httpUrl).filter(Boolean),
    packages: objects(raw.packages, packageFrom),
    badges: objects(raw.badges, badgeFrom),
    favorited: bool(raw.favorited),
    imUserId: text(raw.imUserId),
  }
}
