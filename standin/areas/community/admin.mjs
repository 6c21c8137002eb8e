// The community admin calls, under /__admin/community (loopback only): moments seeded as
// their authors would post them (pictures drawn here), restrictions, a moment's counts as
// the server holds them, and a reset of the whole community.
import { httpRefusal, ok } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { encodePng } from '../../png.mjs'
import { gameById } from '../groups/state.mjs'
import { MAX_PICTURES, MAX_TEXT } from './state.mjs'
import { object, recordId } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const seedBody = object(
  {
    moments: {
      type: 'array',
      minItems: 1,
      maxItems: 2000,
      items: object(
        {
          username,
          content: { type: 'string', maxLength: MAX_TEXT },
          // The content this many times over: a hostile server's post past the posting limit.
          repeat: { type: 'integer', minimum: 1, maximum: 100000 },
          gameId: { type: 'string', minLength: 1, maxLength: 20 },
          pictures: { type: 'integer', minimum: 0, maximum: MAX_PICTURES },
          minutesAgo: { type: 'integer', minimum: 0, maximum: 5256000 },
        },
        ['username', 'gameId'],
      ),
    },
  },
  ['moments'],
)
const restrictBody = object(
  {
    username,
    items: {
      type: 'array',
      maxItems: 10,
      items: object(
        {
          code: { enum: ['POST', 'COMMENT'] },
          label: { type: 'string', maxLength: 32 },
          reason: { type: 'string', maxLength: 200 },
          expireMinutes: { type: 'integer', minimum: 1, maximum: 5256000 },
        },
        ['code'],
      ),
    },
  },
  ['username', 'items'],
)
const momentQuery = object({ id: recordId }, ['id'])
const nothing = { type: ['object', 'null'], additionalProperties: false }

// A soft two-colour square, different per moment and picture.
function picture(seed) {
  const size = 96
  const pixels = Buffer.alloc(size * size * 3)
  const hue = (seed * 47) % 255
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const at = (y * size + x) * 3
      pixels[at] = (hue + x) % 255
      pixels[at + 1] = (120 + y) % 255
      pixels[at + 2] = (200 - hue / 2 + (x + y) / 4) % 255
    }
  }
  return encodePng(size, size, pixels)
}

export default async function communityAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  const { community } = state

  // Oldest given last: each entry's `minutesAgo` (default 0) dates it.
  app.post('/moments', { schema: { body: seedBody } }, async (request) => {
    const ids = request.body.moments.map((entry, index) => {
      const author = state.accounts.named(entry.username)
      if (!gameById(entry.gameId)) throw httpRefusal(400, `游戏不存在 ${entry.gameId}`)
      const media = Array.from({ length: entry.pictures ?? 0 }, (_, n) => ({
        ossId: state.uploads.put({ name: `moment-${index}-${n}.png`, type: 'image/png', data: picture(index * 9 + n), ownerId: author.id }).ossId,
        width: 96,
        height: 96,
      }))
      const content = (entry.content ?? '').trim().repeat(entry.repeat ?? 1)
      const momentsType = media.length ? (content ? 'TEXT_IMAGE' : 'IMAGE') : 'TEXT'
      const createMs = state.now() - (entry.minutesAgo ?? 0) * 60000
      return community.add(String(author.id), { content, gameId: entry.gameId, mediaKind: media.length ? '1' : '0', momentsType, media, createMs }).id
    })
    return ok({ ids })
  })

  // `items` [] lifts every restriction of the account.
  app.post('/restrict', { schema: { body: restrictBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    const items = request.body.items.map((item) => ({
      code: item.code,
      label: item.label ?? (item.code === 'POST' ? '发布动态' : '评论'),
      reason: item.reason ?? '',
      expireMs: item.expireMinutes ? state.now() + item.expireMinutes * 60000 : null,
    }))
    community.restrict(String(account.id), items)
    return ok({ items: items.length })
  })

  // Likes, favorites and comments of one moment as stored; null once it is gone.
  app.get('/moment', { schema: { querystring: momentQuery } }, async (request) => {
    const moment = community.moment(request.query.id)
    if (!moment) return ok(null)
    const comments = community.roots(moment.id).flatMap((root) => [root, ...community.replies(root.id)])
    return ok({
      id: moment.id,
      likeCount: moment.likes.size,
      favoriteCount: moment.favorites.size,
      commentCount: community.commentCount(moment.id),
      rootCommentCount: community.roots(moment.id).length,
      comments: comments.map((comment) => ({
        id: comment.id,
        content: comment.content,
        replyCommentId: comment.replyCommentId,
        likeCount: comment.likes.size,
      })),
    })
  })

  app.post('/reset', { schema: { body: nothing } }, async () => (community.clear(), ok(null)))
}
