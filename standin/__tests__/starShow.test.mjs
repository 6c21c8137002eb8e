// "星秀" short videos: one video per request in the account's own order, a queue the admin
// fills served first; favorites idempotent, per account, and recorded from the server's
// own video whatever title, author or like count the client sends.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { bearer, getJson, signIn, useStandin } from './support.mjs'

const served = useStandin()

async function call(method, path, token, body) {
  const headers = bearer(token)
  if (body !== undefined) headers['Content-Type'] = 'application/json'
  const response = await fetch(`${served.origin}${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) })
  return response.json()
}
const next = async (token) => (await call('GET', '/app/short-video/page', token)).data

describe('star show', () => {
  it('answers only signed-in callers', async () => {
    assert.equal((await getJson(served.origin, '/app/short-video/page')).body.code, 401)
  })

  it('hands out one video per request, queued ones first, with served clips', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const first = await next(demo)
    assert.deepEqual(Object.keys(first).sort(), ['author', 'coverUrl', 'favorited', 'id', 'likeCount', 'title', 'videoUrl'])
    // A video the server knows nothing more of comes without author, title or likes.
    const bare = await next(demo)
    assert.deepEqual(Object.keys(bare).sort(), ['coverUrl', 'favorited', 'id', 'videoUrl'])
    assert.notEqual(bare.id, first.id)
    const clip = await fetch(bare.videoUrl, { headers: { Range: 'bytes=0-15' } })
    assert.equal(clip.status, 206)

    await served.admin.starShow.queue('demo', [3199, 3101])
    assert.deepEqual([(await next(demo)).id, (await next(demo)).id], [3199, 3101])
    await assert.rejects(served.admin.starShow.queue('demo', [9999]), /短视频不存在 9999/)

    // A title set by the admin call, repeated past what a client may send, until the reset.
    await served.admin.starShow.setTitle(3101, '长文', 3000)
    await served.admin.starShow.queue('demo', [3101])
    assert.equal((await next(demo)).title, '长文'.repeat(3000))
    await assert.rejects(served.admin.starShow.setTitle(9999, 'x'), /短视频不存在 9999/)
    await served.admin.reset()
    await served.admin.starShow.queue('demo', [3101])
    assert.equal((await next((await signIn(served.origin, 'demo')).access_token)).title, '竖屏小片段，跟着节拍一起摇摆')
  })

  it('records a favorite from its own video, once, for the caller only', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const other = (await signIn(served.origin, 'demo2')).access_token
    // 3102 has no author, title or like count: the client's stand-ins for them stay out.
    const invented = { resourceId: '3102', title: '甜甜的日常碎片，刷到就是缘分', author: '元气晴晴', coverUrl: 'https://example.test/x.jpg', likeCount: 23456 }
    for (let i = 0; i < 2; i++) assert.equal((await call('POST', '/app/short-video/favorite', demo, invented)).code, 200)
    assert.equal((await call('POST', '/app/short-video/favorite', demo, { resourceId: 3104, likeCount: 1 })).code, 200)

    const stored = await served.admin.starShow.favorites('demo')
    assert.deepEqual(
      stored.map(({ resourceId, title, author, likeCount, coverUrl }) => ({ resourceId, title, author, likeCount, coverUrl })),
      [
        { resourceId: '3104', title: '横屏街景，午后的光刚刚好', author: '街拍阿宁', likeCount: 870, coverUrl: `${served.origin}/media/clip-poster.jpg` },
        { resourceId: '3102', title: '', author: '', likeCount: 0, coverUrl: '' },
      ],
    )
    assert.equal(stored[1].videoUrl, `${served.origin}/media/clip-avc.mp4`)

    const page = (await call('GET', '/app/short-video/favorite/page?pageNum=1&pageSize=20', demo)).data
    assert.equal(page.total, 2)
    assert.match(page.rows[0].createdAt, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/)
    assert.equal((await call('GET', '/app/short-video/favorite/count', demo)).data, 2)
    assert.equal((await call('GET', '/app/short-video/favorite/count', other)).data, 0)

    // The video answers favorited to its owner only; removing is idempotent.
    await served.admin.starShow.queue('demo', [3102])
    await served.admin.starShow.queue('demo2', [3102])
    assert.equal((await next(demo)).favorited, true)
    assert.equal((await next(other)).favorited, false)
    for (let i = 0; i < 2; i++) assert.equal((await call('DELETE', '/app/short-video/favorite/3102', demo)).code, 200)
    assert.equal((await call('GET', '/app/short-video/favorite/count', demo)).data, 1)

    assert.equal((await call('POST', '/app/short-video/favorite', demo, { resourceId: '77' })).msg, '短视频不存在')
  })
})
