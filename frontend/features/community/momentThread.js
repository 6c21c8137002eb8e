// The two-level comment thread of a moment, built from one flat list of loaded comments:
// roots and the replies under each, what an expansion shows and loads, a comment's like
// as shown, and what leaves with a deleted comment.
export const REPLIES_SHOWN_FIRST = 2
export const REPLIES_PER_EXPANSION = 10

const byTime = (a, b) => (a.createTime && b.createTime ? a.createTime.getTime() - b.createTime.getTime() : 0)

// [{ root, replies }]: a reply goes under its root when that root is loaded; otherwise it
// shows as a root, standing in for its root for the comments after it.
export function buildThread(comments) {
  const roots = new Set(comments.filter((comment) => !comment.replyCommentId).map((comment) => comment.id))
  const standIns = new Map() // missing root id -> the comment shown in its place
  const entries = []
  const under = new Map()
  for (const comment of comments) {
    const rootId = comment.rootId
    if (!comment.replyCommentId) {
      under.set(comment.id, [])
      entries.push(comment)
      continue
    }
    if (rootId && rootId !== comment.id && roots.has(rootId)) continue
    const standIn = rootId && standIns.get(rootId)
    if (standIn) continue
    under.set(comment.id, [])
    entries.push(comment)
    if (rootId && rootId !== comment.id) standIns.set(rootId, comment)
  }
  for (const comment of comments) {
    if (!comment.replyCommentId || under.has(comment.id)) continue
    const host = roots.has(comment.rootId) ? comment.rootId : standIns.get(comment.rootId)?.id
    if (host) under.get(host).push(comment)
  }
  return entries.map((root) => ({ root, replies: [...under.get(root.id)].sort(byTime) }))
}

export const shownReplies = (stored, loaded) => stored ?? Math.min(REPLIES_SHOWN_FIRST, loaded)

// Whether the "继续展开" button shows, and whether a press must fetch the next page first.
export function expansion({ root, loaded, stored }) {
  const shown = shownReplies(stored, loaded)
  const canExpand = shown < loaded || loaded < root.replyCount
  const mustFetch = (stored ?? REPLIES_SHOWN_FIRST) >= loaded && loaded < root.replyCount
  return { shown, canExpand, mustFetch, canCollapse: !canExpand && shown > REPLIES_SHOWN_FIRST }
}
export const expandedCount = (stored, loaded) => Math.min((stored ?? REPLIES_SHOWN_FIRST) + REPLIES_PER_EXPANSION, Math.max(loaded, REPLIES_SHOWN_FIRST))
export const expandLabel = (root) => (root.replyCount > 0 ? `继续展开（${root.replyCount} 条回复）` : '继续展开')

// A comment's like as shown: the local override over the server's state; the count moves
// by one only while the override differs from the server.
export function commentLike(comment, override) {
  const liked = override ?? comment.likeStatus
  if (override === undefined || override === comment.likeStatus) return { liked, count: comment.likeCount }
  return { liked, count: Math.max(0, comment.likeCount + (override ? 1 : -1)) }
}

// The ids of a comment and every comment answering it, directly or through other answers.
export function withDescendants(comments, id) {
  const gone = new Set([id])
  let grew = true
  while (grew) {
    grew = false
    for (const comment of comments) {
      if (!gone.has(comment.id) && gone.has(comment.replyCommentId)) {
        gone.add(comment.id)
        grew = true
      }
    }
  }
  return gone
}

// x, y of the comment menu kept inside the window.
export function menuPlace({ x, y, width, height, canDelete }) {
  const h = canDelete ? 172 : 136
  return { x: Math.min(x, width - 132 - 8), y: Math.min(y, height - h - 8) }
}
