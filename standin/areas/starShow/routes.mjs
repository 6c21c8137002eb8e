// The "星秀" short videos of the caller's own account: one video per request, and the
// favorites (add, remove, page, count). Favorites are idempotent: a repeat changes
// nothing, and removing one that is not there succeeds.
import { page, serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { noQuery, object } from '../../schema.mjs'

const videoId = { type: 'string', pattern: '^[0-9]{1,12}$' }
const favoriteBody = object(
  {
    resourceId: { anyOf: [videoId, { type: 'integer', minimum: 1 }] },
    title: { type: 'string', maxLength: 500 },
    author: { type: 'string', maxLength: 100 },
    coverUrl: { type: 'string', maxLength: 2048 },
    likeCount: { type: 'integer', minimum: 0 },
  },
  ['resourceId'],
)
const pageQuery = object({
  pageNum: { type: 'string', pattern: '^[1-9][0-9]{0,5}$' },
  pageSize: { type: 'string', pattern: '^([1-9]|[1-9][0-9]|100)$' },
})

const MISSING = '短视频不存在'

export default async function starShowRoutes(app, { state, origin }) {
  const store = state.starShow
  const mediaUrl = (name) => (name ? `${origin()}/media/${name}` : '')

  const wireVideo = (account, video) => {
    const answer = { id: video.id, videoUrl: mediaUrl(video.clip), coverUrl: mediaUrl(video.cover), favorited: store.isFavorite(account, video.id) }
    if (video.author) answer.author = video.author
    if (video.title) answer.title = video.title
    if (video.likeCount !== null) answer.likeCount = video.likeCount
    return answer
  }
  const wireFavorite = (record) => ({ ...record, createdAt: serverTimeText(record.createdAt) })

  app.get('/app/short-video/page', route('starShow.next', { querystring: noQuery }), async (request) =>
    ok(wireVideo(request.account, store.next(request.account))),
  )

  app.post('/app/short-video/favorite', route('starShow.favorite', { body: favoriteBody }), async (request) => {
    const video = store.video(Number(request.body.resourceId))
    if (!video) throw new Refusal(500, MISSING)
    // The server's own video makes the record; the body's title, author and like count
    // may be the client's fallbacks.
    store.favorite(request.account, video, mediaUrl(video.clip), mediaUrl(video.cover))
    return ok(null, '收藏成功')
  })

  app.delete('/app/short-video/favorite/:id', route('starShow.unfavorite', { params: object({ id: videoId }, ['id']) }), async (request) => {
    store.unfavorite(request.account, Number(request.params.id))
    return ok(null, '已取消收藏')
  })

  app.get('/app/short-video/favorite/page', route('starShow.favoritePage', { querystring: pageQuery }), async (request) =>
    ok(page(store.favorites(request.account).map(wireFavorite), request.query)),
  )

  app.get('/app/short-video/favorite/count', route('starShow.favoriteCount', { querystring: noQuery }), async (request) =>
    ok(store.favorites(request.account).length),
  )
}
