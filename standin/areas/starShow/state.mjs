// Short videos of the "星秀" feed: a catalogue over the committed clips of data/media,
// handed out one per request in each account's own order (a queue an admin call fills
// comes first), and each account's favorites. A favorite is recorded from the catalogue's
// own video, never from what the client sends: a client shows invented names and like
// counts for videos that have none, and those must not become the server's record.

// id, clip, author, title, likeCount (null: the server gives none), cover
export const CATALOGUE = [
  { id: 3101, clip: 'clip-portrait-avc.mp4', author: '夏日舞步', title: '竖屏小片段，跟着节拍一起摇摆', likeCount: 12800, cover: 'clip-portrait-poster.jpg' },
  { id: 3102, clip: 'clip-avc.mp4', author: '', title: '', likeCount: null, cover: null },
  { id: 3103, clip: 'clip-portrait-hevc.mp4', author: '晚风剪辑室', title: '同一段舞，换个编码再看一遍', likeCount: 5320, cover: 'clip-portrait-poster.jpg' },
  { id: 3104, clip: 'clip-hevc.mp4', author: '街拍阿宁', title: '横屏街景，午后的光刚刚好', likeCount: 870, cover: 'clip-poster.jpg' },
  { id: 3105, clip: 'clip-portrait-avc.mp4', author: '', title: '', likeCount: null, cover: null },
  { id: 3106, clip: 'clip-avc.mp4', author: '镜头里的夏夏', title: '', likeCount: 20450, cover: 'clip-poster.jpg' },
]
// Served only when an admin call queues it: bytes no engine decodes.
export const BROKEN = { id: 3199, clip: 'clip-broken.mp4', author: '坏掉的片段', title: '这段视频无法解码', likeCount: 42, cover: null }
export const CLIP_SECONDS = 2

const byId = new Map([...CATALOGUE, BROKEN].map((video) => [video.id, video]))

export function createStarShowStore({ now }) {
  const cursors = new Map() // account id (text) -> served count
  const queues = new Map() // account id (text) -> [video id] served first
  const favorites = new Map() // account id (text) -> Map(video id -> record), oldest first
  const titles = new Map() // video id -> title an admin call set in place of the catalogue's
  let sequence = 0

  const key = (account) => String(account.id)
  const favoritesOf = (account) => {
    if (!favorites.has(key(account))) favorites.set(key(account), new Map())
    return favorites.get(key(account))
  }

  const titled = (video) => (video && titles.has(video.id) ? { ...video, title: titles.get(video.id) } : video)

  return {
    video: (id) => titled(byId.get(id) ?? null),
    // The next video for the account.
    next(account) {
      const queued = queues.get(key(account))
      if (queued?.length) return titled(byId.get(queued.shift()))
      const served = cursors.get(key(account)) ?? 0
      cursors.set(key(account), served + 1)
      return titled(CATALOGUE[served % CATALOGUE.length])
    },
    retitle: (id, title) => titles.set(id, title),
    queue(account, ids) {
      queues.set(key(account), [...(queues.get(key(account)) ?? []), ...ids])
    },
    isFavorite: (account, videoId) => favoritesOf(account).has(videoId),
    // A repeat keeps the first record.
    favorite(account, video, videoUrl, coverUrl) {
      const own = favoritesOf(account)
      if (!own.has(video.id)) {
        own.set(video.id, {
          id: String(++sequence),
          resourceId: String(video.id),
          videoUrl,
          coverUrl,
          title: video.title,
          author: video.author,
          duration: CLIP_SECONDS,
          likeCount: video.likeCount ?? 0,
          createdAt: now(),
        })
      }
      return own.get(video.id)
    },
    unfavorite: (account, videoId) => favoritesOf(account).delete(videoId),
    // Newest first.
    favorites: (account) => [...favoritesOf(account).values()].reverse(),
    clear() {
      cursors.clear()
      queues.clear()
      favorites.clear()
      titles.clear()
      sequence = 0
    },
  }
}
