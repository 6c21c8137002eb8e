// The conversation view's marketplace calls: the forbidden-word list, message favourites
// and the group records behind chat groups (number, notice, name sync, name-card clear).
// The admin API sets the word list and seeds long histories for paging.
import { fail, ok } from '../../envelope.mjs'

const CHAT_ID = '^[A-Za-z0-9_@#.-]{1,128}$'
export const chatId = { type: 'string', pattern: CHAT_ID }
export const shortText = (maxLength) => ({ type: 'string', maxLength })
const MEMBER_ROLES = new Set(['Owner', 'Admin'])

const versionQuery = { type: 'object', properties: { version: shortText(32) }, additionalProperties: false }
const groupQuery = { type: 'object', required: ['imGroupId'], properties: { imGroupId: chatId }, additionalProperties: false }
const favoriteBody = {
  type: 'object',
  required: ['conversationId', 'msgKey', 'elemType', 'fromUserId', 'msgTime', 'summary'],
  properties: {
    conversationId: { type: 'string', pattern: '^(group|c2c)_[A-Za-z0-9_@#.-]{1,128}$' },
    msgKey: { type: 'string', minLength: 1, maxLength: 200 },
    elemType: { enum: [1, 3, 4, 5, 6, 7] },
    fromUserId: chatId,
    fromName: shortText(128),
    fromAvatar: shortText(2048),
    msgTime: { type: 'integer', minimum: 0 },
    summary: shortText(500),
    textContent: shortText(12000),
    locationDesc: shortText(500),
    latitude: { type: 'number' },
    longitude: { type: 'number' },
    fileName: shortText(500),
    fileSize: { type: 'integer', minimum: 0 },
    originMediaUrl: shortText(2048),
    originCoverUrl: shortText(2048),
    duration: { type: 'integer', minimum: 0 },
  },
  additionalProperties: false,
}
const profileBody = {
  type: 'object',
  required: ['imGroupId', 'groupName'],
  properties: { imGroupId: chatId, groupName: { type: 'string', minLength: 1, maxLength: 32 } },
  additionalProperties: false,
}
const nameCardBody = { type: 'object', required: ['imGroupId'], properties: { imGroupId: chatId }, additionalProperties: false }

export default async function chatViewRoutes(app, { state }) {
  const signedIn = (handler) => async (request) => handler(request, state.user(request.headers.authorization))
  // The group as the caller sees it; only members get an answer.
  const memberGroup = (account, imGroupId) => {
    const group = state.chat.admin.groupView(imGroupId)
    return group && group.roleOf(account.imUserId) ? group : null
  }

  app.get(
    '/app/im/forbiddenWords',
    { config: { name: 'chatView.forbiddenWords' }, schema: { querystring: versionQuery } },
    signedIn(async (request) => {
      const { version, words, tip } = state.chatView.forbidden
      const changed = request.query.version !== version
      return ok({ version, changed, words: changed ? words : [], tip })
    }),
  )

  app.post(
    '/app/favorite',
    { config: { name: 'chatView.favorite' }, schema: { body: favoriteBody } },
    signedIn(async (request, account) => {
      const list = state.chatView.favoritesOf(account.id)
      const body = request.body
      if (list.some((entry) => entry.conversationId === body.conversationId && entry.msgKey === body.msgKey)) return ok({ duplicated: true })
      if (list.length >= 1000) return fail(400, '收藏已达上限')
      list.unshift({ id: String(list.length + 1), ...body, createTime: Math.floor(state.now() / 1000) })
      return ok({ duplicated: false, id: list[0].id })
    }),
  )

  app.get(
    '/app/group/resolveByImGroupId',
    { config: { name: 'chatView.groupResolve' }, schema: { querystring: groupQuery } },
    signedIn(async (request, account) => {
      const group = memberGroup(account, request.query.imGroupId)
      if (!group) return fail(404, '群聊不存在或你不在群中')
      return ok({ imGroupId: request.query.imGroupId, groupNo: state.chatView.groupNumber(request.query.imGroupId), groupName: group.name })
    }),
  )

  app.get(
    '/app/group/detail',
    { config: { name: 'chatView.groupDetail' }, schema: { querystring: groupQuery } },
    signedIn(async (request, account) => {
      const group = memberGroup(account, request.query.imGroupId)
      if (!group) return fail(404, '群聊不存在或你不在群中')
      return ok({ imGroupId: request.query.imGroupId, groupName: group.name, notification: group.notification })
    }),
  )

  app.put(
    '/app/group/profile',
    { config: { name: 'chatView.groupProfile' }, schema: { body: profileBody } },
    signedIn(async (request, account) => {
      const group = memberGroup(account, request.body.imGroupId)
      if (!group) return fail(404, '群聊不存在或你不在群中')
      if (!MEMBER_ROLES.has(group.roleOf(account.imUserId))) return fail(403, '仅群主或管理员可修改群资料')
      return ok(null)
    }),
  )

  app.post(
    '/app/group/nameCard/clear',
    { config: { name: 'chatView.nameCardClear' }, schema: { body: nameCardBody } },
    signedIn(async (request, account) => {
      const group = memberGroup(account, request.body.imGroupId)
      if (!group) return fail(404, '群聊不存在或你不在群中')
      group.clearNameCard(account.imUserId)
      return ok(null)
    }),
  )
}
