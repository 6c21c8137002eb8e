// The community: moments filed under a game, their two-level comments, likes and
// favorites, the interaction notices others' likes and comments leave for an author,
// restrictions set by the operator, and what each viewer has seen (the feed per game and
// each followed author), from which the new-post counts and the unread summary are drawn.
export const MAX_TEXT = 2000
export const MAX_COMMENT = 800
export const MAX_PICTURES = 9
export const PICTURE_LIMIT_BYTES = 10 * 1024 * 1024
export const VIDEO_LIMIT_BYTES = 50 * 1024 * 1024
const TOP_UNREAD_USERS = 10

// What a file's first bytes say it is, whatever its name or declared type claims.
export function sniffMedia(data) {
  const bytes = data ?? Buffer.alloc(0)
  const ascii = (from, to) => bytes.subarray(from, to).toString('latin1')
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'image'
  if (ascii(0, 8) === '\x89PNG\r\n\x1a\n') return 'image'
  if (ascii(0, 4) === 'GIF8' || ascii(0, 2) === 'BM') return 'image'
  if (ascii(0, 4) === 'RIFF' && ascii(8, 12) === 'WEBP') return 'image'
  if (ascii(4, 8) === 'ftyp') return 'video'
  if (bytes.length >= 4 && bytes.readUInt32BE(0) === 0x1a45dfa3) return 'video'
  return 'other'
}

const codePoints = (text) => [...text].length

export function createCommunityStore({ now }) {
  let nextId
  let moments // id -> moment
  let comments // id -> comment
  let notices // id -> notice
  let restrictions // account id -> [{ code, label, reason, expireMs }]
  let feedSeen // viewer id -> Map(game key -> ms of the last first page)
  let authorSeen // viewer id -> Map(author id -> ms)

  function clear() {
    nextId = 1000
    moments = new Map()
    comments = new Map()
    notices = new Map()
    restrictions = new Map()
    feedSeen = new Map()
    authorSeen = new Map()
  }
  clear()
  const newId = () => String(++nextId)
  const inner = (map, key) => {
    let entry = map.get(key)
    if (!entry) map.set(key, (entry = new Map()))
    return entry
  }

  const liveMoments = () => [...moments.values()].sort((a, b) => b.createMs - a.createMs || Number(b.id) - Number(a.id))
  const momentComments = (momentId) => [...comments.values()].filter((comment) => comment.momentId === momentId)
  const descendants = (comment) => {
    const gone = new Set([comment.id])
    let grew = true
    while (grew) {
      grew = false
      for (const other of comments.values()) {
        if (!gone.has(other.id) && gone.has(other.replyCommentId)) {
          gone.add(other.id)
          grew = true
        }
      }
    }
    return gone
  }

  function notify(toId, fromId, momentId, type, commentContent = '') {
    if (toId === fromId) return
    const id = newId()
    notices.set(id, { id, toId, fromId, momentId, type, commentContent, read: false, createMs: now() })
  }

  const activeRestrictions = (accountId) => (restrictions.get(accountId) ?? []).filter((item) => item.expireMs === null || item.expireMs > now())

  return {
    clear,
    moment: (id) => moments.get(String(id)) ?? null,
    comment: (id) => comments.get(String(id)) ?? null,

    add(authorId, { content, gameId, mediaKind, momentsType, media, createMs = now() }) {
      const id = newId()
      const moment = { id, authorId, content, gameId, mediaKind, momentsType, media, createMs, likes: new Set(), favorites: new Set() }
      moments.set(id, moment)
      return moment
    },
    remove(moment) {
      for (const comment of momentComments(moment.id)) comments.delete(comment.id)
      moments.delete(moment.id)
    },
    // Newest first; `gameId` "" for every game.
    feed: (gameId) => liveMoments().filter((moment) => !gameId || moment.gameId === gameId),
    byAuthor: (authorId) => liveMoments().filter((moment) => moment.authorId === authorId),
    favoritesOf: (viewerId) => liveMoments().filter((moment) => moment.favorites.has(viewerId)),

    // A first page read marks the feed of that game seen; others' moments since count as new.
    markFeedSeen: (viewerId, gameId) => inner(feedSeen, viewerId).set(gameId, now()),
    newCount(viewerId, gameId) {
      const since = feedSeen.get(viewerId)?.get(gameId) ?? -Infinity
      return liveMoments().filter((moment) => moment.authorId !== viewerId && moment.createMs > since && (!gameId || moment.gameId === gameId)).length
    },

    markAuthorSeen: (viewerId, authorId) => inner(authorSeen, viewerId).set(authorId, now()),
    // Followed authors with a moment since the viewer last looked at them, most recent first.
    unreadAuthors(viewerId, followedIds) {
      const seen = authorSeen.get(viewerId)
      const latest = new Map()
      for (const moment of liveMoments()) {
        if (!followedIds.has(moment.authorId) || latest.has(moment.authorId)) continue
        if (moment.createMs > (seen?.get(moment.authorId) ?? -Infinity)) latest.set(moment.authorId, moment.createMs)
      }
      return [...latest.keys()]
    },
    topUnreadUsers: TOP_UNREAD_USERS,

    // Comments oldest first.
    roots: (momentId) =>
      momentComments(momentId)
        .filter((comment) => !comment.replyCommentId)
        .sort((a, b) => a.createMs - b.createMs || Number(a.id) - Number(b.id)),
    replies: (rootId) =>
      [...comments.values()]
        .filter((comment) => comment.replyCommentId && comment.rootId === rootId)
        .sort((a, b) => a.createMs - b.createMs || Number(a.id) - Number(b.id)),
    commentCount: (momentId) => momentComments(momentId).length,
    addComment(moment, authorId, { content, replyTo }) {
      const id = newId()
      const comment = {
        id,
        momentId: moment.id,
        authorId,
        content,
        replyUserId: replyTo ? replyTo.authorId : '',
        replyCommentId: replyTo ? replyTo.id : '',
        rootId: replyTo ? replyTo.rootId : id,
        createMs: now(),
        likes: new Set(),
      }
      comments.set(id, comment)
      notify(moment.authorId, authorId, moment.id, 'COMMENT', content)
      return comment
    },
    // The comment and every comment answering it, directly or through other answers.
    removeComment(comment) {
      const gone = descendants(comment)
      for (const id of gone) comments.delete(id)
      return gone.size
    },

    like(moment, viewerId, on) {
      const had = moment.likes.has(viewerId)
      if (on) moment.likes.add(viewerId)
      else moment.likes.delete(viewerId)
      if (on && !had) notify(moment.authorId, viewerId, moment.id, 'LIKE')
      return on && !had
    },
    likeComment(comment, viewerId, on) {
      if (on) comment.likes.add(viewerId)
      else comment.likes.delete(viewerId)
    },
    favorite(moment, viewerId, on) {
      if (on) moment.favorites.add(viewerId)
      else moment.favorites.delete(viewerId)
    },

    noticesOf: (viewerId) =>
      [...notices.values()].filter((notice) => notice.toId === viewerId).sort((a, b) => b.createMs - a.createMs || Number(b.id) - Number(a.id)),
    markNoticesRead(viewerId, ids) {
      for (const id of ids) {
        const notice = notices.get(String(id))
        if (notice?.toId === viewerId) notice.read = true
      }
    },

    restrict: (accountId, items) => (items.length ? restrictions.set(accountId, items) : restrictions.delete(accountId)),
    restrictions: activeRestrictions,
    restricted: (accountId, code) => activeRestrictions(accountId).some((item) => item.code === code),
    codePoints,
  }
}

// What a fresh stand-in shows in the feed: a few text moments of demo2 and provider.
export function seedCommunity({ accounts, community, now }) {
  const entries = [
    ['provider', '3', '今晚八点开黑，来两位会打野的朋友，上分路上不孤单。', 180],
    ['demo2', '2', '周末和朋友四排吃了两把鸡，落地成盒也开心。', 2 * 24 * 60],
    ['demo2', '1', '新赛季冲到了星耀，感谢陪练小姐姐的耐心指导！', 30],
  ]
  for (const [name, gameId, content, minutesAgo] of entries) {
    const author = accounts.byUsername(name)
    if (author) community.add(String(author.id), { content, gameId, mediaKind: '0', momentsType: 'TEXT', media: [], createMs: now() - minutesAgo * 60000 })
  }
}
