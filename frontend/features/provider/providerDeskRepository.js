// The provider desk's calls on the provider's own record: the record as the badges read
// it, the badge wall of the overview and the certified "avatar" photos the page editor
// offers as cover.
import { StaffWorkbenchError, asObject, decodeData, objects, text, toWorkbenchError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { BadgeFallback, BadgePath, listOf } from './badgeLists.js'
import { applicationFrom, badgeFrom, badgeWallItems, certifiedAvatarImages, ownedBadgeFrom } from './badgeRules.js'

export const ProviderDeskPath = Object.freeze({ mine: '/app/provider/me' })
export const ProviderDeskFallback = Object.freeze({
  mine: '获取大神运营资料失败',
  badgeWall: '获取勋章目录失败',
  certifiedAvatarImages: '获取头像本人认证图片失败',
})

const upper = (value) => text(value).toUpperCase()

// The profile's status and the authorizations' service types and states.
export function providerStateFrom(raw) {
  const profile = asObject(raw.profile) ?? {}
  return {
    status: upper(profile.status),
    authorizations: objects(raw.authorizations, (item) => ({ gameId: text(item.gameId), serviceType: upper(item.serviceType), status: upper(item.status) })),
  }
}

export function createProviderDeskRepository(api, { now = () => Date.now() } = {}) {
  async function call(fallback, send, decode) {
    try {
      return decode(decodeData((await send()).data, fallback))
    } catch (error) {
      throw toWorkbenchError(error, fallback)
    }
  }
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
          if (!record) throw new StaffWorkbenchError(ProviderDeskFallback.mine)
          return providerStateFrom(record)
        },
      ),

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
        throw toWorkbenchError(error, ProviderDeskFallback.badgeWall)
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
