// The conversation view's marketplace calls: the forbidden-word list and message
// favourites (the group records are the groups area's).
// The admin API sets the word list and seeds long histories for paging.
import { fail, ok } from '../../envelope.mjs'

const CHAT_ID = '^[A-Za-z0-9_@#.-]{1,128}$'
export const chatId = { type: 'string', pattern: CHAT_ID }
export const shortText = (maxLength) => ({ type: 'string', maxLength })

const versionQuery = { type: 'object', properties: { version: shortText(32) }, additionalProperties: false }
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

export default async function chatViewRoutes(app, { state }) {
  const signedIn = (handler) => async (request) => handler(request, state.user(request.headers.authorization))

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
}
