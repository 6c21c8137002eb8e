// The provider desk's calls on the provider's own record: the operations record (which the
// badges read too), the desk's writes with the versions last read, the contracts, the
// entitlement and its grace, the badge wall of the overview and the certified "avatar"
// photos the page editor offers as cover. Every successful write tells the market its
// first page is stale.
import { ApiError, asObject, bool, decodeData, httpUrl, int, objects, strings, text, toApiError } from '../../api/envelope.js'
import { apiSubPath } from '../../api/apiPath.js'
import { http } from '../../api/http.js'
import { expireMarketFirstPage } from '../market/index.js'
import { BadgeFallback, BadgePath, listOf } from './badgeLists.js'
import { applicationFrom, badgeFrom, badgeWallItems, certifiedAvatarImages, ownedBadgeFrom } from './badgeRules.js'
import { archivedContractFrom, entitlementFrom } from './onboardingRepository.js'

export const ProviderDeskPath = Object.freeze({
  mine: '/app/provider/me',
  acceptStatus: '/app/provider/accept-status',
  homeListVisible: '/app/provider/home-list-visible',
  packageListing: '/app/provider/packages/listing',
  serviceZones: '/app/provider/service-zones',
  page: '/app/provider/page',
  skill: '/app/provider/page/skill',
  displayGames: '/app/provider/page/games',
  tags: '/app/provider/page/tags',
  contracts: '/app/provider/contracts',
  entitlement: '/app/member/provider-entitlement',
  retain: (graceId) => apiSubPath('/app/member/provider-entitlement/grace', graceId, 'retain'),
})
export const ProviderDeskFallback = Object.freeze({
  mine: '获取大神运营资料失败',
  acceptStatus: '更新接单状态失败',
  homeListVisible: '更新列表展示失败',
  listPackage: '上架套餐失败',
  unlistPackage: '下架套餐失败',
  serviceZones: '修改能接的区服失败',
  page: '保存大神主页失败',
  skill: '保存游戏技能失败',
  displayGames: '保存展示游戏失败',
  tags: '保存主页标签失败',
  contracts: '获取合同档案失败',
  entitlement: '获取大神权益失败',
  retain: '保存保留方向失败',
  badgeWall: '获取勋章目录失败',
  certifiedAvatarImages: '获取头像本人认证图片失败',
})

const upper = (value) => text(value).toUpperCase()
const DIGITS = /^[0-9]{1,19}$/

const mediaFrom = (raw) => ({ ossId: text(raw.ossId), url: httpUrl(raw.url) })

// The operations record. `status` and `authorizations` stay at the top, as the badges read them.
export function providerStateFrom(raw) {
  const profileRaw = asObject(raw.profile) ?? {}
  const shopRaw = asObject(raw.shop)
  const authorizations = objects(raw.authorizations, (item) => ({
    id: text(item.id),
    gameId: text(item.gameId),
    gameName: text(item.gameName),
    gameIconUrl: httpUrl(item.gameIconUrl),
    serviceType: upper(item.serviceType),
    status: upper(item.status),
    decisionReason: text(item.decisionReason),
    zoneIds: strings(item.zoneIds),
    zoneNames: strings(item.zoneNames),
  }))
  const profile = {
    providerNo: text(profileRaw.providerNo),
    publicUserId: text(profileRaw.publicUserId),
    primaryGameId: text(profileRaw.primaryGameId),
    displayGameIds: strings(profileRaw.displayGameIds),
    displayName: text(profileRaw.displayName),
    introduction: text(profileRaw.introduction),
    skillText: text(profileRaw.skillText),
    skillImageOssIds: strings(profileRaw.skillImageOssIds),
    skillImageUrls: strings(profileRaw.skillImageUrls).map(httpUrl).filter(Boolean),
    status: upper(profileRaw.status),
    version: int(profileRaw.version),
    acceptStatus: upper(profileRaw.acceptStatus),
    orderFull: bool(profileRaw.orderFull),
    disableReason: upper(profileRaw.disableReason),
    homeListVisible: profileRaw.homeListVisible === undefined ? true : bool(profileRaw.homeListVisible),
  }
  const media = Array.isArray(shopRaw?.media) ? objects(shopRaw.media, mediaFrom) : strings(shopRaw?.mediaUrls).map((url) => ({ ossId: '', url: httpUrl(url) }))
  const shop = shopRaw && {
    shopName: text(shopRaw.shopName),
    announcement: text(shopRaw.announcement),
    tags: strings(shopRaw.tags),
    tagColors: strings(shopRaw.tagColors),
    coverAssetId: text(shopRaw.coverAssetId),
    coverUrl: httpUrl(shopRaw.coverUrl),
    coverOssId: text(shopRaw.coverOssId),
    coverAvatarVerified: bool(shopRaw.coverAvatarVerified),
    media,
    status: upper(shopRaw.status),
    rejectReason: text(shopRaw.rejectReason),
    version: int(shopRaw.version),
  }
  const packages = objects(raw.packages, (item) => ({
    id: text(item.id ?? item.packageTemplateId),
    authorizationId: text(item.authorizationId),
    packageName: text(item.packageName),
    description: text(item.description),
    price: text(item.price),
    durationMinutes: int(item.durationMinutes),
    serviceSpec: text(item.serviceSpec),
    status: upper(item.status),
    rejectReason: text(item.rejectReason),
    listed: bool(item.listed),
    closed: bool(item.closed),
    groupId: text(item.groupId),
    groupName: text(item.groupName),
    minVipLevel: int(item.minVipLevel),
    minVipLevelName: text(item.minVipLevelName),
    vipLocked: bool(item.vipLocked),
    zoneIds: strings(item.zoneIds),
  }))
  const hr = asObject(raw.currentHr)
  return {
    status: profile.status,
    authorizations,
    profile,
    shop,
    packages,
    contracts: objects(raw.contracts, deskContractFrom),
    currentHr: hr && { publicUserId: text(hr.publicUserId), nickname: text(hr.nickname), imUserId: text(hr.imUserId), avatar: httpUrl(hr.avatar) },
  }
}

// A contract with the server's flags when it sends them; the rules derive them otherwise.
export function deskContractFrom(raw) {
  const flags = ['effective', 'expiring', 'expired'].filter((name) => typeof raw[name] === 'boolean').map((name) => [name, raw[name]])
  return { ...archivedContractFrom(raw), ...Object.fromEntries(flags) }
}

// The record's contracts (with their flags) over the archive's, by number; the archive's
// order first.
export function mergeContracts(recordContracts, archive) {
  const byNo = new Map(recordContracts.map((item) => [item.contractNo, item]))
  const merged = archive.map((item) => ({ ...item, ...(byNo.get(item.contractNo) ? pickFlags(byNo.get(item.contractNo)) : {}) }))
  const known = new Set(archive.map((item) => item.contractNo))
  return [...merged, ...recordContracts.filter((item) => !known.has(item.contractNo))]
}
const pickFlags = (item) =>
  Object.fromEntries(['effective', 'expiring', 'expired'].filter((name) => typeof item[name] === 'boolean').map((name) => [name, item[name]]))

// The kept directions of a grace period as the server takes them.
const scopeBody = (item) => ({ gameId: item.gameId, serviceType: item.serviceType })

export function createProviderDeskRepository(api, { now = () => Date.now(), onWrite = expireMarketFirstPage } = {}) {
  async function call(fallback, send, decode) {
    try {
      return decode(decodeData((await send()).data, fallback))
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  async function write(fallback, method, path, body) {
    const answer = await call(
      fallback,
      () => api[method](path, body),
      (data) => data,
    )
    onWrite()
    return answer
  }
  const nullableId = (value) => (DIGITS.test(text(value)) ? text(value) : null)
  const read = (path, fallback, mapper) =>
    call(
      fallback,
      () => api.get(path),
      (data) => listOf(data, fallback).map(mapper),
    )

  return Object.freeze({
    mine: () =>
      call(
        ProviderDeskFallback.mine,
        () => api.get(ProviderDeskPath.mine),
        (data) => {
          const record = asObject(data)
          if (!record) throw new ApiError(ProviderDeskFallback.mine)
          return providerStateFrom(record)
        },
      ),

    saveAcceptStatus: (acceptStatus, version) => write(ProviderDeskFallback.acceptStatus, 'put', ProviderDeskPath.acceptStatus, { acceptStatus, version }),
    saveHomeListVisible: (visible, version) => write(ProviderDeskFallback.homeListVisible, 'put', ProviderDeskPath.homeListVisible, { visible, version }),
    savePackageListing: ({ authorizationId, packageTemplateId, listed }) =>
      write(listed ? ProviderDeskFallback.listPackage : ProviderDeskFallback.unlistPackage, 'put', ProviderDeskPath.packageListing, {
        authorizationId,
        packageTemplateId,
        listed,
      }),
    saveServiceZones: ({ authorizationId, zoneIds }) =>
      write(ProviderDeskFallback.serviceZones, 'put', ProviderDeskPath.serviceZones, { authorizationId, zoneIds }),
    savePage: ({ primaryGameId, announcement, coverAssetId, coverOssId, mediaOssIds, profileVersion, shopVersion }) =>
      write(ProviderDeskFallback.page, 'put', ProviderDeskPath.page, {
        primaryGameId: text(primaryGameId),
        announcement,
        coverAssetId: text(coverAssetId),
        coverOssId: nullableId(coverOssId),
        mediaOssIds,
        profileVersion,
        shopVersion,
      }),
    saveSkill: ({ skillText, skillImageOssIds, profileVersion }) =>
      write(ProviderDeskFallback.skill, 'put', ProviderDeskPath.skill, { skillText, skillImageOssIds, profileVersion }),
    saveDisplayGames: ({ displayGameIds, profileVersion }) =>
      write(ProviderDeskFallback.displayGames, 'put', ProviderDeskPath.displayGames, { displayGameIds, profileVersion }),
    saveTags: ({ tags, tagColors, shopVersion }) => write(ProviderDeskFallback.tags, 'put', ProviderDeskPath.tags, { tags, tagColors, shopVersion }),
    contracts: () =>
      call(
        ProviderDeskFallback.contracts,
        () => api.get(ProviderDeskPath.contracts),
        (data) => listOf(data, ProviderDeskFallback.contracts).map(deskContractFrom),
      ),
    entitlement: () =>
      call(
        ProviderDeskFallback.entitlement,
        () => api.get(ProviderDeskPath.entitlement),
        (data) => {
          const raw = asObject(data) ?? {}
          return { ...entitlementFrom(raw), blockedByMembership: bool(raw.blockedByMembership) }
        },
      ),
    retainScopes: ({ graceId, version, scopes }) => {
      if (!DIGITS.test(text(graceId))) return Promise.reject(new ApiError(ProviderDeskFallback.retain))
      return write(ProviderDeskFallback.retain, 'put', ProviderDeskPath.retain(graceId), { version, scopes: scopes.map(scopeBody) })
    },

    // `provider`: the record of `mine`. The applications are optional: a failure there
    // only leaves nothing pending.
    async badgeWall(provider) {
      try {
        const [catalogue, owned, applications] = await Promise.all([
          read(BadgePath.badges, BadgeFallback.badges, badgeFrom),
          read(BadgePath.myBadges, BadgeFallback.myBadges, ownedBadgeFrom),
          read(BadgePath.myApplications, BadgeFallback.myApplications, applicationFrom).catch(() => []),
        ])
        return badgeWallItems({ catalogue, owned, applications, provider, now: now() })
      } catch (error) {
        throw toApiError(error, ProviderDeskFallback.badgeWall)
      }
    },

    certifiedAvatarImages: () =>
      call(
        ProviderDeskFallback.certifiedAvatarImages,
        () => api.get(BadgePath.myApplications),
        (data) => certifiedAvatarImages(listOf(data, ProviderDeskFallback.certifiedAvatarImages).map(applicationFrom)),
      ),
  })
}

export const providerDeskRepository = createProviderDeskRepository(http)
