// The profile's server calls: the profile update and the default avatars (kept for ten
// minutes per page). Failures carry the server's message or the operation's fixed text.
import { ApiPath } from '../../api/apiPath.js'
import { asObject, envelopeBody, int, isHttpUrl, nullableInt, objects, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'

export const ProfileFallback = Object.freeze({ updateProfile: '更新资料失败', defaultAvatars: '获取默认头像失败' })

export const DEFAULT_AVATARS_TTL_MS = 600000

const PLAIN_FIELDS = ['nickname', 'sex', 'birthday', 'province', 'city', 'address', 'bio', 'profileTags']
// Storage ids of the update and the members they are sent as.
const STORAGE_ID_FIELDS = [
  ['avatarOssId', 'avatar'],
  ['momentsCoverOssId', 'momentsCover'],
  ['profileCardCoverOssId', 'profileCardCover'],
]

export function profileUpdateBody(fields = {}) {
  const body = {}
  for (const name of PLAIN_FIELDS) if (fields[name] !== undefined) body[name] = fields[name]
  for (const [name, wire] of STORAGE_ID_FIELDS) {
    const value = text(fields[name])
    if (value) body[wire] = value
  }
  return body
}

export function mapDefaultAvatar(item) {
  const record = { id: text(item.id), url: text(item.url) }
  const ossId = text(item.ossId)
  if (ossId) record.ossId = ossId
  const sort = nullableInt(item.sort)
  if (sort !== null) record.sort = sort
  if (item.status !== undefined && item.status !== null) record.status = text(item.status)
  return record
}

// Only web addresses remain, in `sort` order (missing counts as 0).
export function defaultAvatarsFrom(data) {
  return objects(data, mapDefaultAvatar)
    .filter((record) => isHttpUrl(record.url))
    .sort((a, b) => int(a.sort) - int(b.sort))
}

export function createProfileRepository(api, { now = () => Date.now() } = {}) {
  let held = null // { at, list }

  async function call(fallback, send) {
    try {
      return envelopeBody((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  return Object.freeze({
    async updateProfile(fields) {
      const body = await call(ProfileFallback.updateProfile, () => api.put(ApiPath.appUserProfileUpdate, profileUpdateBody(fields)))
      return asObject(body.data) ?? body.data ?? null
    },

    async fetchDefaultAvatars(force = false) {
      if (!force && held && now() - held.at < DEFAULT_AVATARS_TTL_MS) return held.list
      const body = await call(ProfileFallback.defaultAvatars, () => api.get(ApiPath.appDefaultAvatarDefaults))
      held = { at: now(), list: defaultAvatarsFrom(body.data) }
      return held.list
    },
  })
}

export const profileRepository = createProfileRepository(http)

// The default avatar list of this page.
export const defaultAvatarService = Object.freeze({ fetch: (force = false) => profileRepository.fetchDefaultAvatars(force) })
