// The marketplace's group calls: the creation right, creating, look-ups by number or chat
// id, the full notice and introduction, profile sync, dissolving, the own name card, and
// the public directory with its games. Blank ids fail before any call.
import { ApiPath } from '../../api/apiPath.js'
import { ApiError, asObject, decodeData, decodePage, httpUrl, nullableInt, objects, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { groupNoOfInput } from './groupRules.js'

export const GroupFallback = Object.freeze({
  canCreate: '当前账号未开通建群权限',
  create: '创建群聊失败',
  resolve: '查询群资料失败',
  detail: '加载群资料失败',
  notice: '保存群公告失败',
  introduction: '保存群简介失败',
  profile: '同步群资料失败',
  dissolve: '通知解散失败',
  nameCard: '清空群昵称失败',
  community: '加载社区群聊失败',
  communityGames: '加载社区群聊游戏失败',
  blankId: 'groupId不能为空',
  blankIds: '群号/groupId不能为空',
})

// A group record of the server, texts trimmed; null without a chat group id.
export function groupRecord(raw) {
  const data = asObject(raw)
  const imGroupId = text(data?.imGroupId)
  if (!imGroupId) return null
  return {
    groupNo: text(data.groupNo),
    imGroupId,
    groupType: text(data.groupType),
    groupName: text(data.groupName),
    introduction: text(data.introduction),
    faceUrl: text(data.faceUrl),
  }
}

export function groupDetail(raw) {
  const data = asObject(raw) ?? {}
  return {
    groupNo: text(data.groupNo),
    imGroupId: text(data.imGroupId),
    groupType: text(data.groupType),
    introduction: text(data.introduction),
    notification: text(data.notification),
    notificationUpdateUserId: text(data.notificationUpdateUserId),
    notificationUpdateTime: nullableInt(data.notificationUpdateTime) ?? 0,
    inviteUrl: text(data.inviteUrl),
  }
}

// A public group of the directory; its two addresses only when http(s).
export function communityGroup(raw) {
  const record = groupRecord(raw)
  if (!record) return null
  const count = nullableInt(raw.memberCount)
  return {
    ...record,
    faceUrl: httpUrl(record.faceUrl),
    gameId: text(raw.gameId),
    gameName: text(raw.gameName),
    gameIconUrl: httpUrl(raw.gameIconUrl),
    memberCount: count === null || count < 0 ? null : count,
  }
}

export function communityGame(raw) {
  const gameId = text(raw?.gameId)
  if (!gameId) return null
  return { gameId, gameName: text(raw.gameName), iconUrl: httpUrl(raw.iconUrl), groupCount: Math.max(0, nullableInt(raw.groupCount) ?? 0) }
}

const blankId = (value, message = GroupFallback.blankId) => {
  const id = text(value)
  if (!id) throw new ApiError(message)
  return id
}

export function createGroupsRepository(api) {
  async function call(fallback, request, decode = (raw) => decodeData(raw, fallback)) {
    try {
      return decode((await request()).data)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const saveText = (fallback, path) => async (imGroupId, value) => {
    const id = blankId(imGroupId)
    const data = asObject(await call(fallback, () => api.put(path, { imGroupId: id, text: text(value) }))) ?? {}
    return { text: text(data.text), imSummary: text(data.imSummary) }
  }

  return Object.freeze({
    // Resolves when the account may create groups; rejects with the reason otherwise.
    canCreate: () =>
      call(GroupFallback.canCreate, () => api.get(ApiPath.appGroupCanCreate)).then((data) => {
        if (data === false) throw new ApiError(GroupFallback.canCreate)
      }),
    async create({ groupName, memberUserIds, faceOssId = '', isPublic = false, gameId = '' }) {
      const body = { groupType: 'Community', groupName: text(groupName), memberUserIds: [...memberUserIds].map(text) }
      if (text(faceOssId)) body.faceOssId = text(faceOssId)
      if (isPublic) {
        body.isPublic = true
        if (text(gameId)) body.gameId = text(gameId)
      }
      const record = await call(
        GroupFallback.create,
        () => api.post(ApiPath.appGroupCreate, body),
        (raw) => groupRecord(decodeData(raw, GroupFallback.create)),
      )
      if (!record) throw new ApiError(GroupFallback.create)
      return record
    },
    // By number or invite link; null for blank input or no such group.
    async resolve(input) {
      const groupNo = groupNoOfInput(input)
      if (!groupNo) return null
      return call(
        GroupFallback.resolve,
        () => api.get(ApiPath.appGroupResolve, { params: { groupNo } }),
        (raw) => groupRecord(decodeData(raw, GroupFallback.resolve)),
      )
    },
    async resolveByImGroupId(imGroupId) {
      const id = text(imGroupId)
      if (!id) return null
      return call(
        GroupFallback.resolve,
        () => api.get(ApiPath.appGroupResolveByImGroupId, { params: { imGroupId: id } }),
        (raw) => groupRecord(decodeData(raw, GroupFallback.resolve)),
      )
    },
    async detail(imGroupId) {
      const id = blankId(imGroupId)
      return call(
        GroupFallback.detail,
        () => api.get(ApiPath.appGroupDetail, { params: { imGroupId: id } }),
        (raw) => groupDetail(decodeData(raw, GroupFallback.detail)),
      )
    },
    saveNotice: saveText(GroupFallback.notice, ApiPath.appGroupNotice),
    saveIntroduction: saveText(GroupFallback.introduction, ApiPath.appGroupIntroduction),
    async syncProfile({ groupNo = '', imGroupId = '', groupName, introduction, faceOssId } = {}) {
      const body = {}
      if (text(groupNo)) body.groupNo = text(groupNo)
      if (text(imGroupId)) body.imGroupId = text(imGroupId)
      if (!body.groupNo && !body.imGroupId) throw new ApiError(GroupFallback.blankIds)
      if (groupName !== undefined) body.groupName = text(groupName)
      if (introduction !== undefined) body.introduction = text(introduction)
      if (faceOssId !== undefined && text(faceOssId)) body.faceOssId = text(faceOssId)
      await call(GroupFallback.profile, () => api.put(ApiPath.appGroupProfileSync, body))
    },
    async dissolve(imGroupId) {
      const id = blankId(imGroupId)
      await call(GroupFallback.dissolve, () => api.post(ApiPath.appGroupDissolve, { imGroupId: id }))
    },
    async clearSelfNameCard(imGroupId) {
      const id = blankId(imGroupId)
      await call(GroupFallback.nameCard, () => api.post(ApiPath.appGroupNameCardClear, { imGroupId: id }))
    },
    async communityList({ pageNum = 1, pageSize = 20, gameId = '' } = {}) {
      const params = { pageNum, pageSize }
      if (text(gameId)) params.gameId = text(gameId)
      const page = await call(
        GroupFallback.community,
        () => api.get(ApiPath.appGroupCommunity, { params }),
        (raw) => decodePage(raw, (row) => row, GroupFallback.community),
      )
      return { rows: objects(page.rows, communityGroup).filter(Boolean), total: page.total }
    },
    communityGames: () =>
      call(
        GroupFallback.communityGames,
        () => api.get(ApiPath.appGroupCommunityGames),
        (raw) => objects(decodeData(raw, GroupFallback.communityGames), communityGame).filter(Boolean),
      ),
  })
}

export const groupsRepository = createGroupsRepository(http)
