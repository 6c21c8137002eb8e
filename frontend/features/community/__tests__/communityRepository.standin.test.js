// @vitest-environment node
// The community repository against the in-process stand-in: one person's post reaches the
// other's feed and cache, the thread and counts round-trip, the unread counts feed the
// store, the searches find by public user id, and failures carry the server's text.
import { describe, expect, it } from 'vitest'
import { createShellStore, openWindow, signIn, useStandin } from '../../../test/standin.js'
import { createCommunityRepository } from '../communityRepository.js'

const env = useStandin()

async function signedIn(username) {
  const win = openWindow(createShellStore(), { baseUrls: [env.standin.origin] })
  await signIn(win, username)
  const cached = []
  const store = { unreadMomentsUserCount: 0, newFeedPostCount: 0 }
  const repository = createCommunityRepository(win.http, { store, writeCache: (...args) => cached.push(args) })
  return { repository, cached, store }
}

describe('the community repository against the stand-in', () => {
  it('posts, reads, comments, likes and favorites', async () => {
    const a = await signedIn('demo')
    const b = await signedIn('demo2')
    const id = await a.repository.add({ momentsType: 'TEXT', content: '  <i>hello</i>  ', gameId: '2', mediaKind: '0' })
    expect(id).toMatch(/^\d+$/)

    const feed = await b.repository.feed({ gameId: '2' })
    expect(feed.rows[0]).toMatchObject({ id, content: '<i>hello</i>', userPublicId: 'demo', gameId: '2', likeCount: 0 })
    expect(b.cached.map(([game, rows, total]) => [game, rows.length, total])).toEqual([['2', feed.rows.length, feed.total]])
    await b.repository.feed({ pageNum: 2, gameId: '2' })
    expect(b.cached).toHaveLength(1)

    await b.repository.like(id, true)
    await b.repository.favorite(id, true)
    const root = await b.repository.comment(id, { content: 'nice' })
    const reply = await a.repository.comment(id, { content: 'thanks', replyUserId: root.userId, replyCommentId: root.id })
    expect(reply).toMatchObject({ rootId: root.id, replyCommentId: root.id, replyName: expect.any(String) })
    expect((await b.repository.replies(root.id)).rows.map((row) => row.content)).toEqual(['thanks'])
    expect((await b.repository.comments(id)).total).toBe(1)
    expect(await b.repository.detail(id)).toMatchObject({ likeStatus: true, favorited: true, likeCount: 1, commentCount: 2, rootCommentCount: 1 })
    expect((await b.repository.favoritePage()).rows.map((row) => row.id)).toContain(id)

    // A's notices and counts; the nested form feeds the store.
    const total = await a.repository.loadUnreadCounts()
    expect(total).toBe(2)
    const notices = await a.repository.notices()
    expect(notices.rows.map((notice) => notice.type)).toEqual(['COMMENT', 'LIKE'])
    await a.repository.markNoticesRead([notices.rows[0].id, 'x;1'])
    await a.repository.markNoticeRead(notices.rows[1].id)
    expect(await a.repository.noticeUnreadTotal()).toBe(0)

    await a.repository.deleteComment(root.id)
    await a.repository.deleteMoment(id)
    await expect(b.repository.detail(id)).rejects.toMatchObject({ message: '动态不存在或已删除' })
  })

  it('finds moments by public user id, and reads restrictions and the unread summary', async () => {
    const a = await signedIn('demo')
    const byProfile = await a.repository.searchByPublicUserId('demo2')
    expect(byProfile.rows.length).toBeGreaterThan(0)
    expect(byProfile.rows.every((row) => row.userPublicId === 'demo2')).toBe(true)
    const searched = await a.repository.search({ userId: 'demo2' })
    expect(searched.rows[0]).toEqual({
      id: expect.stringMatching(/^\d+$/),
      authorName: expect.any(String),
      authorAvatar: '',
      content: expect.any(String),
      createTime: expect.any(Date),
    })

    expect(await a.repository.myPrivilege()).toEqual({ restricted: false, items: [] })
    await env.admin.community.restrict('demo', [{ code: 'POST', label: '发布动态', reason: '广告' }])
    expect(await a.repository.myPrivilege()).toEqual({ restricted: true, items: [{ code: 'POST', label: '发布动态', reason: '广告', expireTime: null }] })
    await expect(a.repository.add({ momentsType: 'TEXT', content: 'x', gameId: '1', mediaKind: '0' })).rejects.toMatchObject({ message: '当前被限制发布动态' })

    const summary = await a.repository.unreadSummary()
    expect(summary.unreadMomentsUserCount).toBe(summary.topUnreadUsers.length)
    await a.repository.markAllUnreadRead()
    expect((await a.repository.unreadSummary()).unreadMomentsUserCount).toBe(0)

    await env.admin.setFault('community.feed', { status: 500 })
    await expect(a.repository.feed()).rejects.toMatchObject({ message: '服务繁忙，请稍后再试' })
    await env.admin.setFault('community.newCount', { code: 500, msg: '' })
    await expect(a.repository.newFeedCount('1')).rejects.toMatchObject({ message: '检查社区更新失败' })
  })
})
