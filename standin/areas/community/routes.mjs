// The community calls: the feed by game with its new-post count, a user's moments, the
// detail, publishing and deleting, comments and replies, likes and favorites, the
// caller's restrictions, the unread summary of followed authors, the interaction notices
// and the search by user id. Every rule the client shows is checked here again: the
// media mix and limits, the caller's own uploads of the right kind, a known game,
// restrictions, who may delete what.
import { serverTimeText } from '../../wire.mjs'
import { route } from '../../route.mjs'
import { ok, Refusal } from '../../envelope.mjs'
import { fileUrl } from '../files/state.mjs'
import { gameById } from '../groups/state.mjs'
import { GrowthRule } from '../profile/state.mjs'
import { MAX_COMMENT, MAX_PICTURES, MAX_TEXT, PICTURE_LIMIT_BYTES, VIDEO_LIMIT_BYTES, sniffMedia } from './state.mjs'
import { idParams, noQuery, object, recordId } from '../../schema.mjs'

const pageNum = { type: 'string', pattern: '^[1-9][0-9]{0,5}$' }
const pageSize = { type: 'string', pattern: '^([1-9]|[1-4][0-9]|50)$' }
const pageQuery = object({ pageNum, pageSize })
const empty = object({})

const feedQuery = object({ pageNum, pageSize, gameId: recordId })
const userPageQuery = object({ pageNum, pageSize, userId: recordId })
const searchQuery = object({ userId: { type: 'string', minLength: 1, maxLength: 64 }, pageNum, pageSize }, ['userId'])
const addBody = object(
  {
    momentsType: { enum: ['TEXT', 'IMAGE', 'TEXT_IMAGE', 'VIDEO', 'TEXT_VIDEO'] },
    content: { type: 'string', maxLength: MAX_TEXT * 2 },
    gameId: { type: 'string', minLength: 1, maxLength: 20 },
    mediaKind: { enum: ['0', '1', '2'] },
    media: { type: 'array', maxItems: MAX_PICTURES, items: object({ ossId: recordId, coverOssId: recordId }, ['ossId']) },
  },
  ['momentsType', 'content', 'gameId', 'mediaKind'],
)
const commentBody = object({ content: { type: 'string', minLength: 1, maxLength: MAX_COMMENT * 2 }, replyUserId: recordId, replyCommentId: recordId }, [
  'content',
])
const readBody = { type: 'array', maxItems: 500, items: recordId }

const GONE = '动态不存在或已删除'
const COMMENT_GONE = '评论不存在或已删除'

const timeText = (ms) => serverTimeText(ms)

export default async function communityRoutes(app, { state, origin }) {
  const { community, uploads, accounts } = state
  const key = (account) => String(account.id)
  const urlOf = (ossId) => {
    const file = ossId ? uploads.get(ossId) : null
    return file ? fileUrl(origin(), ossId, file.name) : ''
  }
  const page = (items, query, wire) => {
    const num = Number(query.pageNum ?? 1)
    const size = Number(query.pageSize ?? 20)
    return { rows: items.slice((num - 1) * size, num * size).map(wire), total: items.length }
  }

  function wireComment(comment, viewerId) {
    const author = accounts.byKey(comment.authorId)
    const replied = comment.replyUserId ? accounts.byKey(comment.replyUserId) : null
    return {
      id: comment.id,
      userId: comment.authorId,
      publicUserId: author?.username ?? '',
      name: author?.nickname ?? '',
      avatarUrl: author?.avatar ?? '',
      replyUserId: comment.replyUserId,
      replyName: replied?.nickname ?? '',
      replyCommentId: comment.replyCommentId,
      rootId: comment.rootId,
      content: comment.content,
      createTime: timeText(comment.createMs),
      likeCount: comment.likes.size,
      likeStatus: comment.likes.has(viewerId),
      replyCount: comment.replyCommentId ? 0 : community.replies(comment.id).length,
    }
  }

  // A moment as the client reads it; the detail also carries the first roots, each with
  // its first two replies.
  function wireMoment(moment, viewerId, { withComments = false } = {}) {
    const author = accounts.byKey(moment.authorId)
    const roots = community.roots(moment.id)
    const comments = withComments ? roots.slice(0, 10).flatMap((root) => [root, ...community.replies(root.id).slice(0, 2)]) : []
    return {
      id: moment.id,
      userId: moment.authorId,
      userName: author?.nickname ?? '',
      userPublicId: author?.username ?? '',
      userAvatarUrl: author?.avatar ?? '',
      authorIsProvider: author ? state.workspace.isProvider(author) : false,
      authorServiceTypes: author ? (state.serviceTags.get(author.imUserId) ?? []) : [],
      momentsType: moment.momentsType,
      content: moment.content,
      gameId: moment.gameId,
      mediaKind: moment.mediaKind,
      mediaCount: moment.media.length,
      media: moment.media.map((item, sort) => ({
        url: urlOf(item.ossId),
        coverUrl: urlOf(item.coverOssId),
        width: item.width ?? 0,
        height: item.height ?? 0,
        sort,
      })),
      locationName: '',
      createTime: timeText(moment.createMs),
      likeStatus: moment.likes.has(viewerId),
      favorited: moment.favorites.has(viewerId),
      likeCount: moment.likes.size,
      commentCount: community.commentCount(moment.id),
      rootCommentCount: roots.length,
      comments: comments.map((comment) => wireComment(comment, viewerId)),
    }
  }

  const momentOf = (id) => {
    const moment = community.moment(id)
    if (!moment) throw new Refusal(404, GONE)
    return moment
  }
  const commentOf = (id) => {
    const comment = community.comment(id)
    if (!comment) throw new Refusal(404, COMMENT_GONE)
    return comment
  }
  const refuseWhileRestricted = (account, code, what) => {
    if (community.restricted(key(account), code)) throw new Refusal(403, `当前被限制${what}`)
  }

  // An upload of the caller that is truly of `kind` (its bytes, not its name) and within `limit`.
  function ownMedia(account, ossId, kind, limit, label) {
    const file = uploads.get(ossId)
    if (!file || file.ownerId !== account.id) throw new Refusal(400, `${label}不存在`)
    if (sniffMedia(file.data) !== kind) throw new Refusal(400, `${label}格式不支持`)
    if (file.data.length > limit) throw new Refusal(400, `${label}过大`)
  }

  function checkMoment(account, body) {
    const media = body.media ?? []
    const content = body.content.trim()
    if (community.codePoints(content) > MAX_TEXT) return `内容不能超过 ${MAX_TEXT} 字`
    if (!gameById(body.gameId)) return '游戏不存在'
    const kind = media.length === 0 ? '0' : body.mediaKind
    if (kind !== body.mediaKind) return '媒体类型与内容不符'
    if (kind === '2' && media.length !== 1) return '只能发布 1 个视频'
    if (kind === '1' && media.some((item) => item.coverOssId)) return '视频与图片不能同时发布'
    if (new Set(media.map((item) => item.ossId)).size !== media.length) return '媒体重复'
    const expectedType = kind === '2' ? (content ? 'TEXT_VIDEO' : 'VIDEO') : kind === '1' ? (content ? 'TEXT_IMAGE' : 'IMAGE') : 'TEXT'
    if (body.momentsType !== expectedType) return '动态类型与内容不符'
    if (!content && !media.length) return '请输入内容或添加图片、视频'
    for (const item of media) {
      if (kind === '2') {
        ownMedia(account, item.ossId, 'video', VIDEO_LIMIT_BYTES, '视频')
        if (item.coverOssId) ownMedia(account, item.coverOssId, 'image', PICTURE_LIMIT_BYTES, '封面')
      } else ownMedia(account, item.ossId, 'image', PICTURE_LIMIT_BYTES, '图片')
    }
    return ''
  }

  app.get('/app/community/page', route('community.feed', { querystring: feedQuery }), async (request) => {
    const { account } = request
    const gameId = request.query.gameId ?? ''
    if (Number(request.query.pageNum ?? 1) === 1) community.markFeedSeen(key(account), gameId)
    return ok(page(community.feed(gameId), request.query, (moment) => wireMoment(moment, key(account))))
  })
  app.get('/app/community/feed/newCount', route('community.newCount', { querystring: object({ gameId: recordId }) }), async (request) =>
    ok(community.newCount(key(request.account), request.query.gameId ?? '')),
  )
  app.get('/app/community/userPage', route('community.userPage', { querystring: userPageQuery }), async (request) => {
    const { account } = request
    const authorId = request.query.userId ?? key(account)
    if (!accounts.byKey(authorId)) throw new Refusal(404, '用户不存在')
    if (Number(request.query.pageNum ?? 1) === 1 && authorId !== key(account)) community.markAuthorSeen(key(account), authorId)
    return ok(page(community.byAuthor(authorId), request.query, (moment) => wireMoment(moment, key(account))))
  })
  // By the public user id (the account name); an unknown one has no moments.
  app.get('/app/community/search', route('community.search', { querystring: searchQuery }), async (request) => {
    const author = accounts.byUsername(request.query.userId.trim())
    const items = author ? community.byAuthor(key(author)) : []
    return ok(page(items, request.query, (moment) => wireMoment(moment, key(request.account))))
  })
  app.get('/app/community/myPrivilege', route('community.myPrivilege', { querystring: noQuery }), async (request) => {
    const items = community.restrictions(key(request.account))
    return ok({
      restricted: items.length > 0,
      items: items.map((item) => ({
        code: item.code,
        label: item.label,
        reason: item.reason,
        expireTime: item.expireMs === null ? null : timeText(item.expireMs),
      })),
    })
  })
  app.get('/app/community/unreadSummary', route('community.unreadSummary', { querystring: noQuery }), async (request) => {
    const { account } = request
    const followed = new Set(state.relations.list(account, 'following').map((record) => record.userId))
    const unread = community.unreadAuthors(key(account), followed)
    return ok({
      unreadMomentsUserCount: unread.length,
      topUnreadUsers: unread.slice(0, community.topUnreadUsers).map((id) => {
        const author = accounts.byKey(id)
        return { userId: id, name: author?.nickname ?? '', avatarUrl: author?.avatar ?? '' }
      }),
    })
  })
  app.post('/app/community/unreadSummary/readAll', route('community.readAll', { body: empty }), async (request) => {
    const { account } = request
    for (const record of state.relations.list(account, 'following')) community.markAuthorSeen(key(account), record.userId)
    return ok(null)
  })

  app.get('/app/community/favorite/page', route('community.favoritePage', { querystring: pageQuery }), async (request) =>
    ok(page(community.favoritesOf(key(request.account)), request.query, (moment) => wireMoment(moment, key(request.account)))),
  )
  app.post('/app/community/favorite/:id', route('community.favorite', { params: idParams, body: empty }), async (request) => {
    community.favorite(momentOf(request.params.id), key(request.account), true)
    return ok(null)
  })
  app.delete('/app/community/favorite/:id', route('community.unfavorite', { params: idParams }), async (request) => {
    community.favorite(momentOf(request.params.id), key(request.account), false)
    return ok(null)
  })

  const wireNotice = (notice) => {
    const from = accounts.byKey(notice.fromId)
    return {
      id: notice.id,
      fromName: from?.nickname ?? '',
      fromAvatarUrl: from?.avatar ?? '',
      momentsId: notice.momentId,
      noticeType: notice.type,
      commentContent: notice.commentContent,
      readFlag: notice.read ? '1' : '0',
      createTime: timeText(notice.createMs),
    }
  }
  app.get('/app/community/notice/page', route('community.notices', { querystring: pageQuery }), async (request) =>
    ok(page(community.noticesOf(key(request.account)), request.query, wireNotice)),
  )
  app.get('/app/community/notice/unreadCounts', route('community.noticeCounts', { querystring: noQuery }), async (request) => {
    const { account } = request
    const unread = community.noticesOf(key(account)).filter((notice) => !notice.read)
    const followed = new Set(state.relations.list(account, 'following').map((record) => record.userId))
    return ok({
      counts: { like: unread.filter((notice) => notice.type === 'LIKE').length, comment: unread.filter((notice) => notice.type !== 'LIKE').length },
      unreadMomentsUserCount: community.unreadAuthors(key(account), followed).length,
      newFeedPostCount: community.newCount(key(account), ''),
    })
  })
  app.post('/app/community/notice/:id/read', route('community.noticeRead', { params: idParams, body: empty }), async (request) => {
    community.markNoticesRead(key(request.account), [request.params.id])
    return ok(null)
  })
  app.post('/app/community/notice/read', route('community.noticesRead', { body: readBody }), async (request) => {
    community.markNoticesRead(key(request.account), request.body)
    return ok(null)
  })

  app.post('/app/community', route('community.add', { body: addBody }), async (request) => {
    const { account } = request
    refuseWhileRestricted(account, 'POST', '发布动态')
    const refusal = checkMoment(account, request.body)
    if (refusal) throw new Refusal(400, refusal)
    const { momentsType, gameId, mediaKind, media = [] } = request.body
    const moment = community.add(key(account), { momentsType, content: request.body.content.trim(), gameId, mediaKind: media.length ? mediaKind : '0', media })
    state.growth.countDailyTask(account, GrowthRule.postMoment)
    return ok(moment.id, '发布成功')
  })
  app.get('/app/community/:id', route('community.detail', { params: idParams, querystring: noQuery }), async (request) =>
    ok(wireMoment(momentOf(request.params.id), key(request.account), { withComments: true })),
  )
  app.delete('/app/community/:id', route('community.delete', { params: idParams }), async (request) => {
    const moment = momentOf(request.params.id)
    if (moment.authorId !== key(request.account)) throw new Refusal(403, '只能删除自己的动态')
    community.remove(moment)
    return ok(null)
  })
  for (const on of [true, false]) {
    app.post(
      `/app/community/:id/${on ? 'like' : 'unlike'}`,
      route(`community.${on ? 'like' : 'unlike'}`, { params: idParams, body: empty }),
      async (request) => {
        const { account } = request
        if (community.like(momentOf(request.params.id), key(account), on)) state.growth.countDailyTask(account, GrowthRule.likeMoment)
        return ok(null)
      },
    )
    app.post(
      `/app/community/comment/:id/${on ? 'like' : 'unlike'}`,
      route(`community.comment${on ? 'Like' : 'Unlike'}`, { params: idParams, body: empty }),
      async (request) => {
        community.likeComment(commentOf(request.params.id), key(request.account), on)
        return ok(null)
      },
    )
  }

  app.get('/app/community/:id/comments', route('community.comments', { params: idParams, querystring: pageQuery }), async (request) =>
    ok(page(community.roots(momentOf(request.params.id).id), request.query, (comment) => wireComment(comment, key(request.account)))),
  )
  app.get('/app/community/comment/:id/replies', route('community.replies', { params: idParams, querystring: pageQuery }), async (request) => {
    const root = commentOf(request.params.id)
    return ok(page(community.replies(root.rootId), request.query, (comment) => wireComment(comment, key(request.account))))
  })
  app.post('/app/community/:id/comment', route('community.comment', { params: idParams, body: commentBody }), async (request) => {
    const { account } = request
    const moment = momentOf(request.params.id)
    refuseWhileRestricted(account, 'COMMENT', '评论')
    const content = request.body.content.trim()
    if (!content) throw new Refusal(400, '请输入评论内容')
    if (community.codePoints(content) > MAX_COMMENT) throw new Refusal(400, `评论不能超过 ${MAX_COMMENT} 字`)
    let replyTo = null
    if (request.body.replyCommentId) {
      replyTo = community.comment(request.body.replyCommentId)
      if (!replyTo || replyTo.momentId !== moment.id) throw new Refusal(400, '回复的评论不存在')
      if (request.body.replyUserId && request.body.replyUserId !== replyTo.authorId) throw new Refusal(400, '回复对象与评论不符')
    } else if (request.body.replyUserId) throw new Refusal(400, '缺少回复的评论')
    return ok(wireComment(community.addComment(moment, key(account), { content, replyTo }), key(account)), '评论成功')
  })
  // By its author, or by the author of its moment; its replies go with it.
  app.delete('/app/community/comment/:id', route('community.deleteComment', { params: idParams }), async (request) => {
    const { account } = request
    const comment = commentOf(request.params.id)
    const moment = community.moment(comment.momentId)
    if (comment.authorId !== key(account) && moment?.authorId !== key(account)) throw new Refusal(403, '只能删除自己的评论')
    return ok({ removed: community.removeComment(comment) })
  })
}
