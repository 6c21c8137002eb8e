// The community's records built from server rows: moments, comments, the restriction
// state, the unread summary and interaction notices. Texts are trimmed text; addresses
// are kept only when http(s), so nothing else is ever loaded or drawn.
import { asObject, bool, httpUrl, nullableInt, objects, serverTime, text } from '../../api/envelope.js'
import { shownPostText } from './publishRules.js'

const date = (value) => {
  const ms = serverTime(value)
  return ms === null ? null : new Date(ms)
}
const count = (value) => Math.max(0, nullableInt(value) ?? 0)

export function mediaItem(raw, mediaKind) {
  const url = httpUrl(raw.url) || httpUrl(raw.mediaUrl)
  if (!url) return null
  return {
    kind: mediaKind === '2' ? 'video' : 'image',
    url,
    coverUrl: httpUrl(raw.coverUrl),
    width: count(raw.width),
    height: count(raw.height),
    duration: count(raw.duration),
    sort: nullableInt(raw.sort) ?? 0,
  }
}

export function commentRecord(raw) {
  const data = asObject(raw) ?? {}
  const id = text(data.id)
  return {
    id,
    userId: text(data.userId),
    publicUserId: text(data.publicUserId),
    name: text(data.name) || '用户',
    avatarUrl: httpUrl(data.avatarUrl),
    replyUserId: text(data.replyUserId),
    replyName: text(data.replyName),
    replyCommentId: text(data.replyCommentId),
    rootId: text(data.rootId) || id,
    content: text(data.content),
    createTime: date(data.createTime),
    likeCount: count(data.likeCount),
    likeStatus: bool(data.likeStatus),
    replyCount: count(data.replyCount),
  }
}

export function momentRecord(raw) {
  const data = asObject(raw) ?? {}
  const mediaKind = ['0', '1', '2'].includes(text(data.mediaKind)) ? text(data.mediaKind) : '0'
  const likes = Array.isArray(data.likes) ? data.likes.length : 0
  return {
    id: text(data.id),
    userId: text(data.userId),
    userName: text(data.userName) || '用户',
    userPublicId: text(data.userPublicId),
    userAvatarUrl: httpUrl(data.userAvatarUrl),
    authorIsProvider: bool(data.authorIsProvider),
    authorServiceTypes: Array.isArray(data.authorServiceTypes) ? data.authorServiceTypes.map((type) => text(type).toUpperCase()).filter(Boolean) : [],
    momentsType: text(data.momentsType),
    content: shownPostText(text(data.content)),
    gameId: text(data.gameId),
    mediaKind,
    mediaCount: count(data.mediaCount),
    media: objects(data.media, (item) => mediaItem(item, mediaKind)).filter(Boolean),
    locationName: text(data.locationName),
    createTime: date(data.createTime),
    likeStatus: bool(data.likeStatus),
    favorited: bool(data.favorited),
    likeCount: nullableInt(data.likeCount) === null ? likes : count(data.likeCount),
    comments: objects(data.comments, commentRecord),
    commentCount: count(data.commentCount),
    rootCommentCount: count(data.rootCommentCount),
  }
}

export const NO_PRIVILEGE = Object.freeze({ restricted: false, items: Object.freeze([]) })

export function privilegeRecord(raw) {
  const data = asObject(raw) ?? {}
  return {
    restricted: data.restricted === true,
    items: objects(data.items, (item) => ({
      code: text(item.code),
      label: text(item.label),
      reason: text(item.reason),
      expireTime: date(item.expireTime),
    })),
  }
}

export function unreadSummaryRecord(raw) {
  const data = asObject(raw) ?? {}
  return {
    unreadMomentsUserCount: count(data.unreadMomentsUserCount),
    topUnreadUsers: objects(data.topUnreadUsers, (user) => ({ userId: text(user.userId), name: text(user.name), avatarUrl: httpUrl(user.avatarUrl) })).filter(
      (user) => user.userId,
    ),
  }
}

export function interactionNoticeRecord(raw) {
  return {
    id: text(raw.id),
    fromName: text(raw.fromName) || '用户',
    fromAvatarUrl: httpUrl(raw.fromAvatarUrl),
    momentsId: text(raw.momentsId),
    type: text(raw.noticeType).toUpperCase(),
    commentContent: text(raw.commentContent),
    read: text(raw.readFlag) === '1',
    createdAt: date(raw.createTime),
  }
}

// A row of the global search's community scope.
export function searchedMomentRecord(raw) {
  const id = text(raw.id) || text(raw.momentsId)
  if (!id) return null
  return {
    id,
    authorName: text(raw.userName) || text(raw.authorName) || text(raw.nickName) || '用户',
    authorAvatar: httpUrl(raw.userAvatarUrl) || httpUrl(raw.authorAvatar) || httpUrl(raw.avatar),
    content: shownPostText(text(raw.content)),
    createTime: date(raw.createTime),
  }
}

// The unread counts answer: its `counts` member when an object, else the answer itself;
// the feed counts only from the outer object of the nested form.
export function unreadCountsRecord(raw) {
  const data = asObject(raw) ?? {}
  const nested = asObject(data.counts)
  const counts = nested ?? data
  const total = Object.values(counts).reduce((sum, value) => sum + count(value), 0)
  return {
    total,
    unreadMomentsUserCount: nested ? count(data.unreadMomentsUserCount) : 0,
    newFeedPostCount: nested ? count(data.newFeedPostCount) : 0,
  }
}
