// The marketplace calls of the conversation list: the service types (companion,
// coaching) of chat users, for the chips beside their names; follow relations and their
// actions; dissolving a group; and what the row badges and system entries read (VIP
// levels, consultations waiting for reception).
import { ApiPath } from '../../api/apiPath.js'
import { ApiError, asObject, bool, decodeData, decodePage, field, int, objects, text, toApiError } from '../../api/envelope.js'
import { isPlainObject } from '../../api/payload.js'
import { http } from '../../api/http.js'

export const SERVICE_TYPES = Object.freeze(['COMPANION', 'COACHING'])
const SERVICE_TAGS_FALLBACK = '获取服务标签失败'

const serviceTypesOf = (value) => [
  ...new Set((Array.isArray(value) ? value : []).map((type) => text(type).toUpperCase()).filter((type) => SERVICE_TYPES.includes(type))),
]

// Map of chat user id -> service types, from a list of {imUserId, serviceTypes} or an object.
export function decodeServiceTags(data) {
  const tags = new Map()
  if (Array.isArray(data)) {
    for (const row of data) if (isPlainObject(row) && text(row.imUserId)) tags.set(text(row.imUserId), serviceTypesOf(row.serviceTypes))
  } else if (isPlainObject(data)) {
    for (const [id, types] of Object.entries(data)) tags.set(id, serviceTypesOf(types))
  }
  return tags
}

export const RelationFallback = Object.freeze({
  list: '获取关注列表失败',
  overlay: '获取关注关系失败',
  follow: '关注失败',
  unfollow: '取消关注失败',
  remark: '设置备注失败',
  careOn: '设为密友失败',
  careOff: '取消密友失败',
  block: '加入黑名单失败',
  unblock: '移出黑名单失败',
  missingUser: '用户信息缺失，请稍后重试',
})
export const LIST_ALL_PAGE_SIZE = 100
export const LIST_ALL_MAX_PAGES = 50
export const OVERLAY_CHUNK = 100
const USER_QUERY_FALLBACK = '查询用户资料失败'
const TARGET_USER_ID = /^[1-9][0-9]*$/

// A relation record of the server; null without a user id.
export function relationRecord(raw) {
  const userId = text(raw?.userId)
  if (!userId) return null
  return {
    userId,
    imUserId: text(raw.imUserId) || userId,
    username: text(raw.username),
    nickname: text(raw.nickname),
    avatar: text(raw.avatar),
    following: bool(raw.following),
    followedBy: bool(raw.followedBy),
    mutual: bool(raw.mutual),
    blocked: bool(raw.blocked),
    remark: text(raw.remark),
    care: bool(raw.care),
    official: bool(raw.official),
  }
}

const relationRows = (value) => objects(value, relationRecord).filter(Boolean)

// { vipLevel, vipIconUrl } of a user record: a level above 0 counts, the icon only
// while the membership is not marked inactive.
export function vipOfUser(raw) {
  const data = asObject(raw) ?? {}
  const level = int(field(data, 'vipLevel'))
  const activeRaw = field(data, 'vipActive')
  const active = activeRaw === undefined || activeRaw === null || bool(activeRaw)
  return { vipLevel: level > 0 ? level : null, vipIconUrl: level > 0 && active ? text(field(data, 'vipIconUrl')) || null : null }
}

export function createConversationsRepository(api) {
  async function call(fallback, request, decode = (raw) => decodeData(raw, fallback)) {
    try {
      return decode((await request()).data)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  // The target of a relation call: a server user id of digits without a leading zero.
  const target = (userId) => {
    const value = text(userId)
    if (!TARGET_USER_ID.test(value)) throw new ApiError(RelationFallback.missingUser)
    return value
  }
  const relationCall = async (fallback, path, body, method = 'post') => {
    const targetUserId = target(body.targetUserId)
    return call(
      fallback,
      () => api[method](path, { ...body, targetUserId }),
      (raw) => relationRecord(decodeData(raw, fallback)),
    )
  }
  const LIST_PATHS = {
    following: ApiPath.appFollowFollowing,
    followers: ApiPath.appFollowFollowers,
    mutual: ApiPath.appFollowMutual,
    blacklist: ApiPath.appFollowBlacklist,
  }

  return Object.freeze({
    page: (kind, pageNum = 1, pageSize = 20) =>
      call(
        RelationFallback.list,
        () => api.get(LIST_PATHS[kind], { params: { pageNum, pageSize } }),
        (raw) => decodePage(raw, (row) => row, RelationFallback.list),
      ).then((page) => ({ rows: relationRows(page.rows), total: page.total })),
    // Pages of 100 until a short page or the total, at most 50 pages.
    async listAll(kind) {
      const rows = []
      for (let pageNum = 1; pageNum <= LIST_ALL_MAX_PAGES; pageNum++) {
        const page = await this.page(kind, pageNum, LIST_ALL_PAGE_SIZE)
        rows.push(...page.rows)
        if (page.rows.length < LIST_ALL_PAGE_SIZE || rows.length >= page.total) break
      }
      return rows
    },
    async overlay(imUserIds) {
      const ids = [...new Set((imUserIds ?? []).map(text).filter(Boolean))]
      const records = []
      for (let at = 0; at < ids.length; at += OVERLAY_CHUNK) {
        const chunk = ids.slice(at, at + OVERLAY_CHUNK)
        records.push(
          ...(await call(
            RelationFallback.overlay,
            () => api.post(ApiPath.appFollowOverlay, { imUserIds: chunk }),
            (raw) => relationRows(decodeData(raw, RelationFallback.overlay)),
          )),
        )
      }
      return records
    },
    follow: (userId) => relationCall(RelationFallback.follow, ApiPath.appFollow, { targetUserId: userId }),
    unfollow: (userId) => relationCall(RelationFallback.unfollow, ApiPath.appFollowCancel, { targetUserId: userId }),
    block: (userId) => relationCall(RelationFallback.block, ApiPath.appFollowBlock, { targetUserId: userId }),
    unblock: (userId) => relationCall(RelationFallback.unblock, ApiPath.appFollowUnblock, { targetUserId: userId }),
    setCare: (userId, care) =>
      relationCall(care ? RelationFallback.careOn : RelationFallback.careOff, ApiPath.appFollowCare, { targetUserId: userId, care: care === true }),
    updateRemark: (userId, remark) => relationCall(RelationFallback.remark, ApiPath.appFollowRemark, { targetUserId: userId, remark: text(remark) }, 'put'),
    // The VIP level and badge of one chat user.
    userVip: (imUserId) =>
      call(
        USER_QUERY_FALLBACK,
        () => api.get(ApiPath.appUserQuery, { params: { id: text(imUserId) } }),
        (raw) => vipOfUser(decodeData(raw, USER_QUERY_FALLBACK)),
      ),
    async serviceTags(imUserIds) {
      try {
        const raw = (await api.get(ApiPath.providerServiceTags, { params: { imUserIds: imUserIds.join(',') } })).data
        return decodeServiceTags(decodeData(raw, SERVICE_TAGS_FALLBACK))
      } catch (error) {
        throw toApiError(error, SERVICE_TAGS_FALLBACK)
      }
    },
  })
}

export const conversationsRepository = createConversationsRepository(http)
