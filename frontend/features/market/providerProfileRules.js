// What the provider profile shows of a provider record: the counted figures, the tabs,
// the package filters and groups, the badge detail and the purchase notes.
import { httpUrl } from '../../api/envelope.js'
import { ServiceType } from '../../shared/format/serviceTypes.js'
import { tagColour } from './providerRecord.js'

export const STAT_COUNT_MS = 900
export const STAT_DELAY_MS = 240

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value)

// Under a minute "N秒", under an hour "N分钟", else hours ("N小时", one decimal under 10).
export function responseTimeText(seconds) {
  if (!isNumber(seconds) || seconds < 0) return '--'
  if (seconds < 60) return `${Math.floor(seconds)}秒`
  if (seconds < 3600) return `${Math.floor(seconds / 60)}分钟`
  const hours = seconds / 3600
  return hours < 10 ? `${hours.toFixed(1)}小时` : `${Math.floor(hours)}小时`
}

// The page tags with the colours the provider chose in the desk.
export const profileTags = (provider) => (provider?.shopTags ?? []).map((text, i) => ({ text, color: tagColour(provider.shopTagColors, i) }))

export const ratingText = (rating) => (isNumber(rating) ? rating.toFixed(1) : '--')
export const positiveRateText = (rate) => (isNumber(rate) ? `${Math.round(rate)}%` : '--')

// The four counted figures at `progress` (0..1) of their count-up.
export function profileStats(provider, progress = 1) {
  const p = Math.min(1, Math.max(0, progress))
  const scaled = (value) => (isNumber(value) ? value * p : value)
  return [
    { key: 'orders', label: '成交单', text: String(Math.round((provider?.completedOrderCount ?? 0) * p)) },
    { key: 'response', label: '响应', text: responseTimeText(scaled(provider?.averageResponseSeconds)) },
    { key: 'rating', label: '评分', text: ratingText(scaled(provider?.averageRating)) },
    { key: 'positive', label: '好评率', text: positiveRateText(scaled(provider?.positiveRate)) },
  ]
}

const isCoaching = (pkg) => pkg.serviceType === ServiceType.COACHING

// The tabs: "陪" with packages other than coaching, "练" with coaching ones, then reviews and posts.
export function profileTabs(packages) {
  const list = Array.isArray(packages) ? packages : []
  const tabs = []
  if (list.some((pkg) => !isCoaching(pkg))) tabs.push({ id: 'companion', label: '陪' })
  if (list.some(isCoaching)) tabs.push({ id: 'coaching', label: '练' })
  tabs.push({ id: 'reviews', label: '评价' }, { id: 'posts', label: '社区' })
  return tabs
}

export const initialTab = (packages) => profileTabs(packages)[0].id

export const packagesOfTab = (packages, tab) =>
  (Array.isArray(packages) ? packages : []).filter((pkg) => (tab === 'coaching' ? isCoaching(pkg) : tab === 'companion' && !isCoaching(pkg)))

// The games of a tab's packages in first-seen order, named from the catalogue.
export function packageGames(packages, games) {
  const seen = []
  for (const pkg of packages) if (pkg.gameId && !seen.includes(pkg.gameId)) seen.push(pkg.gameId)
  return seen.map((id) => {
    const game = games.find((entry) => entry.id === id)
    return { id, label: game?.label ?? id, iconUrl: game?.iconUrl ?? '' }
  })
}

// "全部区服" and each catalogue zone of the game that a package serves, with package counts.
export function zoneChoices(packages, game) {
  const choices = [{ id: '', label: '全部区服', count: packages.length }]
  for (const zone of game?.zones ?? []) {
    const count = packages.filter((pkg) => pkg.zoneIds?.includes(zone.id)).length
    if (count) choices.push({ id: zone.id, label: zone.zoneName, count })
  }
  return choices
}

// Groups in first-seen order; packages without a group last under "其他".
export function groupPackages(packages) {
  const groups = new Map()
  const loose = []
  for (const pkg of packages) {
    if (!pkg.groupId) {
      loose.push(pkg)
      continue
    }
    if (!groups.has(pkg.groupId)) groups.set(pkg.groupId, { id: pkg.groupId, name: pkg.groupName || '套餐', packages: [] })
    groups.get(pkg.groupId).packages.push(pkg)
  }
  const list = [...groups.values()]
  if (loose.length) list.push({ id: '', name: '其他', packages: loose })
  return list
}

export const VERIFIED_PHOTO_NOTE = '当前主页封面使用的是已通过本人认证审核的头像照片，展示身份一致性保障。'

export function badgeDetailText(badge) {
  if (badge?.userDescription) return badge.userDescription
  const labels = (badge?.rankCredentials ?? []).map((entry) => entry.rankLabel).filter(Boolean)
  return labels.length ? labels.join(' / ') : '该勋章已通过平台审核点亮。'
}

export function purchaseNotes(policy) {
  return [`订单支付后 ${policy.acceptTimeoutHours} 小时内大神未接单，订单将自动取消并全额退款。`, '大神接单前可随时取消并全额退款。']
}

const LOCAL_COVER = /^\/provider_covers\/[a-z]+\.svg$/

// The hero pictures: the cover (an address or one of the committed theme covers), then
// the media; anything else is left out.
export function galleryItems(provider) {
  const items = []
  const cover = String(provider?.coverUrl ?? '')
  const coverUrl = httpUrl(cover) || (LOCAL_COVER.test(cover) ? cover : '')
  if (coverUrl) items.push(coverUrl)
  for (const media of provider?.mediaUrls ?? []) {
    const url = httpUrl(media)
    if (url && !items.includes(url)) items.push(url)
  }
  return items
}
