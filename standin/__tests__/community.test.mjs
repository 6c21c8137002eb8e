// The community: publishing checks what the client checks (media mix, limits, the caller's
// own uploads of the right kind by their bytes, a known game, restrictions), the feed's
// new-post count, idempotent likes that leave notices, the two-level thread with deletion
// of descendants, who may delete what, the unread summary of followed authors and the
// search by public user id.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { createAdminClient } from '../adminClient.mjs'
import { bearer, signIn, useStandin } from './support.mjs'

// Uploads above the default 20 MiB, so the 50 MiB video limit is the one that refuses.
const served = useStandin({ uploadLimitBytes: 64 * 1024 * 1024 })

async function call(method, path, token, body) {
  const headers = bearer(token)
  if (body !== undefined) headers['Content-Type'] = 'application/json'
  const response = await fetch(`${served.origin}${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) })
  return response.json()
}
const data = async (...args) => {
  const answer = await call(...args)
  assert.equal(answer.code, 200, answer.msg)
  return answer.data
}

const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex')
const MP4 = Buffer.concat([Buffer.from([0, 0, 0, 0x18]), Buffer.from('ftypisom'), Buffer.alloc(16)])
const PDF = Buffer.from('%PDF-1.7\n')
async function upload(token, bytes, name, type) {
  const form = new FormData()
  form.append('file', new Blob([bytes], { type }), name)
  const response = await fetch(`${served.origin}/app/resource/oss/upload`, { method: 'POST', headers: bearer(token), body: form })
  return (await response.json()).data.ossId
}
const post = (token, fields) => call('POST', '/app/community', token, { momentsType: 'TEXT', content: '', gameId: '1', mediaKind: '0', ...fields })

describe('community', () => {
  it('publishes only what the client may publish', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const other = (await signIn(served.origin, 'demo2')).access_token
    const picture = await upload(demo, PNG, 'a.png', 'image/png')
    const video = await upload(demo, MP4, 'v.mp4', 'video/mp4')
    const renamedPdf = await upload(demo, PDF, 'fake.jpg', 'image/jpeg')
    const othersPicture = await upload(other, PNG, 'b.png', 'image/png')
    const big = await upload(demo, Buffer.concat([PNG, Buffer.alloc(10 * 1024 * 1024)]), 'big.png', 'image/png')
    const bigVideo = await upload(demo, Buffer.concat([MP4, Buffer.alloc(50 * 1024 * 1024 + 1 - MP4.length)]), 'big.mp4', 'video/mp4')
    const ten = []
    for (let i = 0; i < 10; i += 1) ten.push({ ossId: await upload(demo, PNG, `p${i}.png`, 'image/png') })
    const refused = [
      ['pictures beside a video', { momentsType: 'VIDEO', mediaKind: '2', media: [{ ossId: video }, { ossId: picture }] }, '只能发布 1 个视频'],
      ['a cover on a picture', { momentsType: 'IMAGE', mediaKind: '1', media: [{ ossId: picture, coverOssId: picture }] }, '视频与图片不能同时发布'],
      ['2001 code points', { content: '😀'.repeat(2001) }, '内容不能超过 2000 字'],
      ['unknown game', { content: 'a', gameId: '99' }, '游戏不存在'],
      ['nothing to post', { content: '   ' }, '请输入内容或添加图片、视频'],
      ['type beside the media', { momentsType: 'TEXT', content: 'a', mediaKind: '1', media: [{ ossId: picture }] }, '动态类型与内容不符'],
      ["another's upload", { momentsType: 'IMAGE', mediaKind: '1', media: [{ ossId: othersPicture }] }, '图片不存在'],
      ['a renamed PDF', { momentsType: 'IMAGE', mediaKind: '1', media: [{ ossId: renamedPdf }] }, '图片格式不支持'],
      ['a picture as the video', { momentsType: 'VIDEO', mediaKind: '2', media: [{ ossId: picture }] }, '视频格式不支持'],
      ['a picture over 10 MiB', { momentsType: 'IMAGE', mediaKind: '1', media: [{ ossId: big }] }, '图片过大'],
      ['a video over 50 MiB', { momentsType: 'VIDEO', mediaKind: '2', media: [{ ossId: bigVideo }] }, '视频过大'],
      ['a 10th picture', { momentsType: 'IMAGE', mediaKind: '1', media: ten }, '参数 media 无效'],
    ]
    for (const [name, fields, msg] of refused) assert.equal((await post(demo, fields)).msg, msg, name)

    assert.match((await post(demo, { content: '😀'.repeat(2000) })).data, /^\d+$/)
    assert.match((await post(demo, { momentsType: 'IMAGE', mediaKind: '1', media: ten.slice(0, 9) })).data, /^\d+$/)
    const id = (await post(demo, { momentsType: 'TEXT_VIDEO', content: 'clip', mediaKind: '2', media: [{ ossId: video, coverOssId: picture }] })).data
    const moment = await data('GET', `/app/community/${id}`, other)
    assert.deepEqual([moment.mediaKind, moment.media.length, moment.userPublicId], ['2', 1, 'demo'])
    assert.match(moment.media[0].coverUrl, /^http:\/\/127\.0\.0\.1:\d+\/files\//)
  })

  it('refuses posts and comments while restricted, and says why', async () => {
    const admin = createAdminClient(served.origin)
    const demo = (await signIn(served.origin, 'demo')).access_token
    const target = (await data('GET', '/app/community/page?pageNum=1&pageSize=1', demo)).rows[0].id
    await fetch(`${served.origin}/__admin/community/restrict`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        username: 'demo',
        items: [
          { code: 'POST', reason: '发布广告' },
          { code: 'COMMENT', expireMinutes: 60 },
        ],
      }),
    })
    const privilege = await data('GET', '/app/community/myPrivilege', demo)
    assert.equal(privilege.restricted, true)
    assert.deepEqual(
      privilege.items.map((item) => [item.code, item.reason, item.expireTime === null]),
      [
        ['POST', '发布广告', true],
        ['COMMENT', '', false],
      ],
    )
    assert.equal((await post(demo, { content: 'x' })).msg, '当前被限制发布动态')
    assert.equal((await call('POST', `/app/community/${target}/comment`, demo, { content: 'x' })).msg, '当前被限制评论')
    await admin.shiftClock(61 * 60000)
    assert.equal((await call('POST', `/app/community/${target}/comment`, demo, { content: 'x' })).code, 200)
  })

  it('counts new posts of others since the last first page, per game', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const other = (await signIn(served.origin, 'demo2')).access_token
    await data('GET', '/app/community/page?pageNum=1&gameId=2', demo)
    await data('GET', '/app/community/page?pageNum=1', demo)
    await post(other, { content: 'new', gameId: '2' })
    await post(demo, { content: 'mine', gameId: '2' })
    assert.equal(await data('GET', '/app/community/feed/newCount?gameId=2', demo), 1)
    assert.equal((await data('GET', '/app/community/feed/newCount?gameId=3', demo)) > 0, true)
    assert.equal((await data('GET', '/app/community/notice/unreadCounts', demo)).newFeedPostCount, 1)
    const feed = await data('GET', '/app/community/page?pageNum=1&gameId=2', demo)
    assert.ok(feed.rows.every((row) => row.gameId === '2'))
    assert.equal(await data('GET', '/app/community/feed/newCount?gameId=2', demo), 0)
  })

  it("counts today's posts and likes toward the daily growth tasks, up to each task's limit", async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const other = (await signIn(served.origin, 'demo2')).access_token
    const task = async (token, ruleCode) => (await data('GET', '/app/member/me', token)).growthProgress.find((entry) => entry.ruleCode === ruleCode)
    const before = (await data('GET', '/app/member/me', demo)).growthValue
    const ids = []
    for (let i = 0; i < 4; i++) ids.push((await post(demo, { content: `第 ${i} 条` })).data)
    // A like given twice counts once; one taken back and given again counts again.
    for (const id of [ids[0], ids[0], ids[1]]) await data('POST', `/app/community/${id}/like`, other, {})
    await data('POST', `/app/community/${ids[1]}/unlike`, other, {})
    await data('POST', `/app/community/${ids[1]}/like`, other, {})
    assert.deepEqual(await task(demo, 'post_moment'), { ruleCode: 'post_moment', todayCount: 3, dailyLimit: 3, completed: true })
    assert.deepEqual(await task(other, 'like_moment'), { ruleCode: 'like_moment', todayCount: 3, dailyLimit: 5, completed: false })
    assert.equal((await data('GET', '/app/member/me', demo)).growthValue, before + 30)
  })

  it('keeps likes and favorites idempotent, and notices others of likes and comments', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const other = (await signIn(served.origin, 'demo2')).access_token
    const id = (await post(demo, { content: 'like me' })).data
    for (const token of [other, other, demo]) await data('POST', `/app/community/${id}/like`, token, {})
    await data('POST', `/app/community/favorite/${id}`, other, {})
    await data('POST', `/app/community/favorite/${id}`, other, {})
    await data('POST', `/app/community/${id}/comment`, other, { content: '<b>hi</b>' })
    let moment = await data('GET', `/app/community/${id}`, other)
    assert.deepEqual([moment.likeCount, moment.likeStatus, moment.favorited, moment.commentCount], [2, true, true, 1])
    await data('POST', `/app/community/${id}/unlike`, other, {})
    await data('POST', `/app/community/${id}/unlike`, other, {})
    moment = await data('GET', `/app/community/${id}`, other)
    assert.deepEqual([moment.likeCount, moment.likeStatus], [1, false])

    // One notice per first like and per comment, none for the author's own like.
    const notices = (await data('GET', '/app/community/notice/page?pageNum=1&pageSize=20', demo)).rows.filter((notice) => notice.momentsId === id)
    assert.deepEqual(
      notices.map((notice) => [notice.noticeType, notice.commentContent, notice.readFlag]),
      [
        ['COMMENT', '<b>hi</b>', '0'],
        ['LIKE', '', '0'],
      ],
    )
    const before = (await data('GET', '/app/community/notice/unreadCounts', demo)).counts
    await data('POST', '/app/community/notice/read', demo, [notices[0].id])
    await data('POST', `/app/community/notice/${notices[1].id}/read`, other, {})
    const after = (await data('GET', '/app/community/notice/unreadCounts', demo)).counts
    assert.deepEqual([before.comment - after.comment, before.like - after.like], [1, 0])
  })

  it('threads comments in two levels and deletes a comment with its answers', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const other = (await signIn(served.origin, 'demo2')).access_token
    const id = (await post(demo, { content: 'thread' })).data
    const otherId = (await post(other, { content: 'elsewhere' })).data
    const say = (token, fields) => data('POST', `/app/community/${id}/comment`, token, fields)
    const root = await say(other, { content: 'root' })
    const a = await say(demo, { content: 'a', replyUserId: root.userId, replyCommentId: root.id })
    const b = await say(other, { content: 'b', replyUserId: a.userId, replyCommentId: a.id })
    await say(demo, { content: 'c', replyUserId: root.userId, replyCommentId: root.id })
    await say(other, { content: 'other root' })
    assert.deepEqual([b.rootId, b.replyName !== '', (await data('GET', `/app/community/${id}`, demo)).comments.length], [root.id, true, 4])
    const replies = await data('GET', `/app/community/comment/${root.id}/replies?pageNum=1&pageSize=10`, demo)
    assert.deepEqual(
      replies.rows.map((row) => row.content),
      ['a', 'b', 'c'],
    )
    const refused = [
      ['reply into another moment', `/app/community/${otherId}/comment`, { content: 'x', replyCommentId: root.id }, '回复的评论不存在'],
      ['reply user beside the comment', `/app/community/${id}/comment`, { content: 'x', replyUserId: a.userId, replyCommentId: root.id }, '回复对象与评论不符'],
      ['801 code points', `/app/community/${id}/comment`, { content: '字'.repeat(801) }, '评论不能超过 800 字'],
    ]
    for (const [name, path, body, msg] of refused) assert.equal((await call('POST', path, other, body)).msg, msg, name)

    // Only the comment's author or the moment's may delete it; its answers go with it.
    const stranger = (await signIn(served.origin, 'provider')).access_token
    assert.equal((await call('DELETE', `/app/community/comment/${a.id}`, stranger)).code, 403)
    assert.equal((await data('DELETE', `/app/community/comment/${a.id}`, demo)).removed, 2)
    assert.equal((await data('DELETE', `/app/community/comment/${root.id}`, demo)).removed, 2)
    const moment = await data('GET', `/app/community/${id}`, other)
    assert.deepEqual([moment.commentCount, moment.rootCommentCount], [1, 1])

    // A moment is deleted by its author only, and is gone for everyone.
    assert.equal((await call('DELETE', `/app/community/${id}`, other)).code, 403)
    await data('DELETE', `/app/community/${id}`, demo)
    assert.equal((await call('GET', `/app/community/${id}`, other)).msg, '动态不存在或已删除')
  })

  it('lists followed authors with new moments until they are read, and finds moments by public user id', async () => {
    const demo = (await signIn(served.origin, 'demo')).access_token
    const other = (await signIn(served.origin, 'demo2')).access_token
    await post(other, { content: 'fresh' })
    const summary = await data('GET', '/app/community/unreadSummary', demo)
    const demo2 = summary.topUnreadUsers.find((user) => user.name !== '' && user.userId)
    assert.ok(summary.unreadMomentsUserCount >= 1 && demo2)
    await data('GET', `/app/community/userPage?pageNum=1&userId=${demo2.userId}`, demo)
    const afterVisit = await data('GET', '/app/community/unreadSummary', demo)
    assert.equal(
      afterVisit.topUnreadUsers.some((user) => user.userId === demo2.userId),
      false,
    )
    await data('POST', '/app/community/unreadSummary/readAll', demo, {})
    assert.equal((await data('GET', '/app/community/unreadSummary', demo)).unreadMomentsUserCount, 0)

    const found = await data('GET', '/app/community/search?userId=demo2&pageNum=1&pageSize=10', demo)
    assert.ok(found.total >= 1 && found.rows.every((row) => row.userPublicId === 'demo2'))
    assert.equal((await data('GET', '/app/community/search?userId=nobody', demo)).total, 0)
  })
})
