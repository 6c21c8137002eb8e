// The contacts area's own server calls: the public user record (user query) and finding a
// person by the id others see. Follow relations are the conversation list's repository.
import { ApiPath } from '../../api/apiPath.js'
import { asObject, bool, decodeData, field, nullableInt, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'

export const UserQueryFallback = '查询用户资料失败'
export const UserSearchFallback = '搜索用户失败'
const QUERY_KEYS = ['keyword', 'type', 'id', 'phone', 'username', 'email']
const ASKING_KEYS = ['keyword', 'id', 'phone', 'username', 'email']

// The user record; null without an id.
export function userRecord(raw) {
  const data = asObject(raw)
  const id = text(data?.id ?? data?.userId)
  if (!id) return null
  const read = (name) => text(field(data, name))
  const number = (name) => nullableInt(field(data, name))
  return {
    id,
    username: read('username'),
    nickname: read('nickname'),
    avatar: read('avatar'),
    momentsCover: read('momentsCover'),
    profileCardCover: read('profileCardCover'),
    userLevel: number('userLevel'),
    badgeId: read('badgeId'),
    bio: read('bio'),
    sex: read('sex'),
    age: number('age'),
    province: read('province'),
    city: read('city'),
    vipLevel: number('vipLevel'),
    vipActive: bool(field(data, 'vipActive')),
    vipIconUrl: read('vipIconUrl'),
    isPremiumId: bool(field(data, 'isPremiumId')),
    premiumLevel: read('premiumLevel'),
    queryBy: read('queryBy'),
    callSoundKey: read('callSoundKey'),
  }
}

// What the user search answers about one person; null when nobody matches.
export function foundUser(raw) {
  const data = asObject(raw)
  const userId = text(data?.userId)
  if (!userId) return null
  return {
    userId,
    imUserId: text(data.imUserId) || userId,
    username: text(data.username),
    nickname: text(data.nickname),
    avatar: text(data.avatar),
    remark: text(data.remark),
    following: bool(data.following),
    isSelf: bool(data.isSelf ?? data.self),
  }
}

export function createContactsRepository(api) {
  async function call(fallback, request, decode) {
    try {
      return decode(decodeData((await request()).data, fallback))
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  // Any of keyword, type, id, phone, username, email; null when nothing is asked.
  async function queryUser(query = {}) {
    const params = {}
    for (const key of QUERY_KEYS) if (text(query[key])) params[key] = text(query[key])
    if (!ASKING_KEYS.some((key) => params[key])) return null
    return call(UserQueryFallback, () => api.get(ApiPath.appUserQuery, { params }), userRecord)
  }
  const search = (fallback, userId) => call(fallback, () => api.get(ApiPath.federatedUserSearch, { params: { userId } }), foundUser)
  return Object.freeze({
    queryUser,
    async searchUser(userId) {
      const wanted = text(userId)
      if (!wanted) return null
      return search(UserSearchFallback, wanted)
    },
    // A person by their user name, with the chat id their profile card needs; null when
    // nobody has that name. Either step failing reads as the user query's failure.
    async userByName(username) {
      const wanted = text(username).trim()
      if (!wanted) return null
      const record = await queryUser({ username: wanted })
      return record ? search(UserQueryFallback, record.username || wanted) : null
    },
  })
}

export const contactsRepository = createContactsRepository(http)
