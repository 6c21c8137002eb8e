// The "星秀" admin calls, under /__admin/star-show (loopback only): videos served next to
// an account (the undecodable one included), a video's title, and an account's favorites
// as stored.
import { ok, Refusal } from '../../envelope.mjs'
import { loopbackOnly } from '../../loopback.mjs'
import { object } from '../../schema.mjs'

const username = { type: 'string', minLength: 1, maxLength: 64 }
const videoId = { type: 'integer', minimum: 1 }
const queueBody = object({ username, ids: { type: 'array', minItems: 1, maxItems: 50, items: videoId } }, ['username', 'ids'])
const titleBody = object(
  {
    id: videoId,
    title: { type: 'string', maxLength: 500 },
    // The title this many times over: a hostile server's caption past the posting limit.
    repeat: { type: 'integer', minimum: 1, maximum: 100000 },
  },
  ['id', 'title'],
)

export default async function starShowAdminRoutes(app, { state }) {
  app.addHook('onRequest', loopbackOnly)
  app.post('/queue', { schema: { body: queueBody } }, async (request) => {
    const account = state.accounts.named(request.body.username)
    const unknown = request.body.ids.find((id) => !state.starShow.video(id))
    if (unknown) throw new Refusal(404, `短视频不存在 ${unknown}`)
    state.starShow.queue(account, request.body.ids)
    return ok(null)
  })

  app.post('/title', { schema: { body: titleBody } }, async (request) => {
    if (!state.starShow.video(request.body.id)) throw new Refusal(404, `短视频不存在 ${request.body.id}`)
    state.starShow.retitle(request.body.id, request.body.title.repeat(request.body.repeat ?? 1))
    return ok(null)
  })

  app.get('/favorites', { schema: { querystring: object({ username }, ['username']) } }, async (request) => {
    return ok(state.starShow.favorites(state.accounts.named(request.query.username)))
  })
}
