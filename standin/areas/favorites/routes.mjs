// Message favourites: kept per account (a caller sees and deletes only its own), paged
// newest first with an optional type filter, counted by type; a medium's copy state is
// the stand-in's (see state.mjs).
import { route } from '../../route.mjs'
import { fail, ok, Refusal } from '../../envelope.mjs'
import { idParams, noQuery } from '../../schema.mjs'

const shortText = (maxLength) => ({ type: 'string', maxLength })
const chatId = { type: 'string', pattern: '^[A-Za-z0-9_@#.-]{1,128}$' }
export const FAVORITE_LIMIT = 1000
export const FAVORITE_MISSING = '收藏不存在'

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
const pageQuery = {
  type: 'object',
  properties: {
    pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' },
    pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' },
    elemType: { enum: ['1', '3', '4', '5', '6', '7'] },
  },
  additionalProperties: false,
}

export default async function favoriteRoutes(app, { state }) {
  const store = state.favorites

  app.post('/app/favorite', route('favorites.add', { body: favoriteBody }), async (request) => {
    const { account } = request
    const list = store.listOf(account.id)
    const duplicate = list.some((entry) => entry.conversationId === request.body.conversationId && entry.msgKey === request.body.msgKey)
    if (!duplicate && list.length >= FAVORITE_LIMIT) throw new Refusal(400, '收藏已达上限')
    return ok(store.add(account.id, request.body))
  })

  app.get('/app/favorite/page', route('favorites.page', { querystring: pageQuery }), async (request) => {
    const pageNum = Number(request.query.pageNum ?? 1)
    const pageSize = Number(request.query.pageSize ?? 20)
    const type = request.query.elemType === undefined ? null : Number(request.query.elemType)
    const all = store.listOf(request.account.id).filter((entry) => type === null || entry.elemType === type)
    const rows = all.slice((pageNum - 1) * pageSize, pageNum * pageSize)
    return ok({ rows: rows.map((entry) => ({ ...entry })), total: all.length })
  })

  app.get('/app/favorite/counts', route('favorites.counts', { querystring: noQuery }), async (request) => ok(store.counts(request.account.id)))

  app.delete('/app/favorite/:id', route('favorites.delete', { params: idParams }), async (request) =>
    store.remove(request.account.id, request.params.id) ? ok(null) : fail(404, FAVORITE_MISSING),
  )
}
