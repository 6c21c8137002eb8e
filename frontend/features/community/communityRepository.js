// The single client of the community's server calls: moments, comments, likes, favorites,
// restrictions, the unread summary, interaction notices and the searches by user id.
// Each failure is raised with the server's message, else the call's own text.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, decodeData, envelopeBody, int, objects, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import {
  commentRecord,
  interactionNoticeRecord,
  momentRecord,
  privilegeRecord,
  searchedMomentRecord,
  unreadCountsRecord,
  unreadSummaryRecord,
} from './communityRecords.js'
import { writeFeedCache } from './feedCache.js'
import { communityStore } from './stores/communityStore.js'

export const CommunityFallback = Object.freeze({
  feed: '加载社区动态失败',
  newFeedCount: '检查社区更新失败',
  userPage: '加载用户动态失败',
  detail: '加载动态详情失败',
  add: '发布动态失败',
  deleteMoment: '删除动态失败',
  comments: '加载评论失败',
  replies: '加载回复失败',
  comment: '评论失败',
  deleteComment: '删除评论失败',
  like: '点赞失败',
  unlike: '取消点赞失败',
  likeComment: '点赞评论失败',
  unlikeComment: '取消点赞评论失败',
  myPrivilege: '加载社区限制状态失败',
  unreadSummary: '加载社区未读汇总失败',
  markAllUnreadRead: '标记全部已读失败',
  favoritePage: '加载动态收藏失败',
  favorite: '收藏失败',
  unfavorite: '取消收藏失败',
  notices: '加载互动通知失败',
  unreadCounts: '加载社区互动未读数失败',
  markNoticeRead: '标记互动通知已读失败',
  markNoticesRead: '标记已读失败',
  searchByPublicUserId: '加载动态失败',
  search: '加载该用户的社区内容失败',
})

// The raw page {rows, total} of an answer (rows at the top or under data).
function rawPage(raw, fallback) {
  const body = envelopeBody(raw, fallback)
  const page = Object.hasOwn(body, 'rows') ? body : asObject(body.data)
  if (!page || !Array.isArray(page.rows)) throw new ApiError(fallback)
  return { rows: objects(page.rows), total: int(page.total) }
}
const pageOf = (raw, fallback, record) => {
  const page = rawPage(raw, fallback)
  return { rows: page.rows.map(record), total: page.total }
}
const momentPage = (raw, fallback) => {
  const page = pageOf(raw, fallback, momentRecord)
  return { rows: page.rows.filter((moment) => moment.id), total: page.total }
}
const needId = (value) => {
  const id = text(value)
  if (!id) throw new ApiError('ID 不能为空')
  return id
}

export function createCommunityRepository(api, { store = communityStore, writeCache = writeFeedCache } = {}) {
  async function call(fallback, request, decode = (raw) => decodeData(raw, fallback)) {
    try {
      return decode((await request()).data)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  const withGame = (params, gameId) => (text(gameId) ? { ...params, gameId: text(gameId) } : params)
  const none = (fallback) => (raw) => void decodeData(raw, fallback)

  async function loadUnreadCounts() {
    const counts = await call(
      CommunityFallback.unreadCounts,
      () => api.get(ApiPath.communityNoticeUnreadCounts),
      (raw) => unreadCountsRecord(decodeData(raw, CommunityFallback.unreadCounts)),
    )
    store.unreadMomentsUserCount = counts.unreadMomentsUserCount
    store.newFeedPostCount = counts.newFeedPostCount
    return counts.total
  }

  return Object.freeze({
    async feed({ pageNum = 1, pageSize = 20, gameId = '' } = {}) {
      return call(
        CommunityFallback.feed,
        () => api.get(ApiPath.communityFeed, { params: withGame({ pageNum, pageSize }, gameId) }),
        (raw) => {
          const page = rawPage(raw, CommunityFallback.feed)
          if (pageNum === 1) writeCache(text(gameId), page.rows, page.total)
          return { rows: page.rows.map(momentRecord).filter((moment) => moment.id), total: page.total }
        },
      )
    },
    newFeedCount: (gameId = '') =>
      call(
        CommunityFallback.newFeedCount,
        () => api.get(ApiPath.communityNewFeedCount, { params: withGame({}, gameId) }),
        (raw) => Math.max(0, int(decodeData(raw, CommunityFallback.newFeedCount))),
      ),
    userPage: ({ pageNum = 1, pageSize = 20, userId = '' } = {}) =>
      call(
        CommunityFallback.userPage,
        () => api.get(ApiPath.communityUserPage, { params: text(userId) ? { pageNum, pageSize, userId: text(userId) } : { pageNum, pageSize } }),
        (raw) => momentPage(raw, CommunityFallback.userPage),
      ),
    detail: (id) =>
      call(
        CommunityFallback.detail,
        () => api.get(apiSubPath(ApiPath.community, needId(id))),
        (raw) => momentRecord(decodeData(raw, CommunityFallback.detail)),
      ),
    // The new moment's id.
    add: ({ momentsType, content, gameId, mediaKind, media = [] }) => {
      const body = { momentsType, content: text(content), gameId: text(gameId), mediaKind }
      if (media.length) body.media = media.map((item) => (item.coverOssId ? { ossId: item.ossId, coverOssId: item.coverOssId } : { ossId: item.ossId }))
      return call(
        CommunityFallback.add,
        () => api.post(ApiPath.community, body),
        (raw) => text(decodeData(raw, CommunityFallback.add)),
      )
    },
    deleteMoment: (id) =>
      call(CommunityFallback.deleteMoment, () => api.delete(apiSubPath(ApiPath.community, needId(id))), none(CommunityFallback.deleteMoment)),
    comments: (id, pageNum = 1, pageSize = 10) =>
      call(
        CommunityFallback.comments,
        () => api.get(apiSubPath(ApiPath.community, needId(id), 'comments'), { params: { pageNum, pageSize } }),
        (raw) => pageOf(raw, CommunityFallback.comments, commentRecord),
      ),
    replies: (commentId, pageNum = 1, pageSize = 10) =>
      call(
        CommunityFallback.replies,
        () => api.get(apiSubPath(ApiPath.communityComment, needId(commentId), 'replies'), { params: { pageNum, pageSize } }),
        (raw) => pageOf(raw, CommunityFallback.replies, commentRecord),
      ),
    comment: (id, { content, replyUserId = '', replyCommentId = '' }) => {
      const body = { content: text(content) }
      if (text(replyUserId)) body.replyUserId = text(replyUserId)
      if (text(replyCommentId)) body.replyCommentId = text(replyCommentId)
      return call(
        CommunityFallback.comment,
        () => api.post(apiSubPath(ApiPath.community, needId(id), 'comment'), body),
        (raw) => commentRecord(decodeData(raw, CommunityFallback.comment)),
      )
    },
    deleteComment: (id) =>
      call(CommunityFallback.deleteComment, () => api.delete(apiSubPath(ApiPath.communityComment, needId(id))), none(CommunityFallback.deleteComment)),
    like: (id, on) => {
      const fallback = on ? CommunityFallback.like : CommunityFallback.unlike
      return call(fallback, () => api.post(apiSubPath(ApiPath.community, needId(id), on ? 'like' : 'unlike'), {}), none(fallback))
    },
    likeComment: (id, on) => {
      const fallback = on ? CommunityFallback.likeComment : CommunityFallback.unlikeComment
      return call(fallback, () => api.post(apiSubPath(ApiPath.communityComment, needId(id), on ? 'like' : 'unlike'), {}), none(fallback))
    },
    myPrivilege: () =>
      call(
        CommunityFallback.myPrivilege,
        () => api.get(ApiPath.communityMyPrivilege),
        (raw) => privilegeRecord(decodeData(raw, CommunityFallback.myPrivilege)),
      ),
    unreadSummary: () =>
      call(
        CommunityFallback.unreadSummary,
        () => api.get(ApiPath.communityUnreadSummary),
        (raw) => unreadSummaryRecord(decodeData(raw, CommunityFallback.unreadSummary)),
      ),
    markAllUnreadRead: () =>
      call(CommunityFallback.markAllUnreadRead, () => api.post(ApiPath.communityUnreadReadAll, {}), none(CommunityFallback.markAllUnreadRead)),
    favoritePage: (pageNum = 1, pageSize = 20) =>
      call(
        CommunityFallback.favoritePage,
        () => api.get(ApiPath.communityFavoritePage, { params: { pageNum, pageSize } }),
        (raw) => momentPage(raw, CommunityFallback.favoritePage),
      ),
    favorite: (id, on) => {
      const fallback = on ? CommunityFallback.favorite : CommunityFallback.unfavorite
      return call(
        fallback,
        () => {
          const path = apiSubPath(ApiPath.communityFavorite, needId(id))
          return on ? api.post(path, {}) : api.delete(path)
        },
        none(fallback),
      )
    },
    notices: (pageNum = 1, pageSize = 20) =>
      call(
        CommunityFallback.notices,
        () => api.get(ApiPath.communityNoticePage, { params: { pageNum, pageSize } }),
        (raw) => pageOf(raw, CommunityFallback.notices, interactionNoticeRecord),
      ),
    loadUnreadCounts,
    noticeUnreadTotal: loadUnreadCounts,
    markNoticeRead: (id) =>
      call(
        CommunityFallback.markNoticeRead,
        () => api.post(apiSubPath(ApiPath.communityNotice, needId(id), 'read'), {}),
        none(CommunityFallback.markNoticeRead),
      ),
    markNoticesRead: (ids) => {
      const digits = [...ids].map(text).filter((id) => /^\d+$/.test(id))
      return call(CommunityFallback.markNoticesRead, () => api.post(ApiPath.communityNoticesRead, digits), none(CommunityFallback.markNoticesRead))
    },
    // The provider profile's community tab.
    searchByPublicUserId: (publicUserId, pageNum = 1, pageSize = 10) =>
      call(
        CommunityFallback.searchByPublicUserId,
        () => api.get(ApiPath.communitySearch, { params: { userId: text(publicUserId), pageNum, pageSize } }),
        (raw) => momentPage(raw, CommunityFallback.searchByPublicUserId),
      ),
    // The global search's community scope: light rows of one user's moments.
    search: ({ userId, pageNum = 1, pageSize = 20 }) =>
      call(
        CommunityFallback.search,
        () => api.get(ApiPath.communitySearch, { params: { userId: text(userId), pageNum, pageSize } }),
        (raw) => {
          const page = pageOf(raw, CommunityFallback.search, searchedMomentRecord)
          return { rows: page.rows.filter(Boolean), total: page.total }
        },
      ),
  })
}

export const communityRepository = createCommunityRepository(http)
