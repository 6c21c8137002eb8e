// The "星秀" short videos' server calls: one video per request, and the favorites. A
// video the server leaves without author or description gets one of six built-in names
// and lines by its index; without a like count it shows a random one, which is for the
// eye only: a favorite sends the server's own count or none.
import { ref } from 'vue'
import { ApiError, asObject, decodeData, decodePage, httpUrl, int, nullableInt, serverTime, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { shownPostText } from './publishRules.js'

export const StarShowPath = Object.freeze({
  next: '/app/short-video/page',
  favorite: '/app/short-video/favorite',
  favoritePage: '/app/short-video/favorite/page',
  favoriteCount: '/app/short-video/favorite/count',
})

export const StarShowFallback = Object.freeze({
  noVideo: '暂无短视频资源',
  next: '视频加载失败',
  favorite: '收藏星秀失败',
  unfavorite: '取消收藏失败',
  favoritePage: '加载收藏的星秀失败',
  favoriteCount: '加载星秀收藏数量失败',
})

export const FALLBACK_AUTHORS = Object.freeze(['甜妹小鹿', '舞蹈小柔', '元气晴晴', '街拍阿宁', '可爱小满', '镜头里的夏夏'])
export const FALLBACK_LINES = Object.freeze([
  '今天也是元气满满的一天，跟着节奏一起放松一下',
  '随手记录一段好看的舞蹈，快乐就要简单一点',
  '街角阳光刚刚好，分享一秒心动瞬间',
  '甜甜的日常碎片，刷到就是缘分',
  '穿搭和笑容都在线，给生活加一点亮色',
  '镜头里的小美好，适合睡前轻松看一看',
])
export const FAVORITES_PAGE_SIZE = 20
const SHOWN_LIKES_MIN = 1200
const SHOWN_LIKES_SPAN = 28000 // up to 29199

const INTEGER_ID = /^-?\d+$/
const randomBelow = (random, n) => Math.floor(random() * n)

// A server answer as a feed item; null without a playable address.
export function starShowItem(raw, index, { now = () => Date.now(), random = Math.random } = {}) {
  const url = httpUrl(raw.videoUrl)
  if (!url) return null
  const serverId = typeof raw.id === 'number' && Number.isInteger(raw.id) ? String(raw.id) : text(raw.id)
  const resourceId = INTEGER_ID.test(serverId) ? serverId : null
  const serverLikes = typeof raw.likeCount === 'number' || text(raw.likeCount) ? nullableInt(raw.likeCount) : null
  return {
    id: resourceId ? `sv-${resourceId}-${index}` : `sv-${now()}-${index}-${randomBelow(random, 9999)}`,
    resourceId,
    url,
    author: text(raw.author) || FALLBACK_AUTHORS[index % 6],
    description: shownPostText(text(raw.title)) || FALLBACK_LINES[index % 6],
    likes: serverLikes ?? SHOWN_LIKES_MIN + randomBelow(random, SHOWN_LIKES_SPAN),
    // What the server said, for the favorite: null when the count above is made up.
    serverLikes,
    serverAuthor: text(raw.author),
    serverDescription: text(raw.title),
    coverUrl: httpUrl(raw.coverUrl) || null,
    favorited: raw.favorited === true,
  }
}

export function favoriteRecord(raw) {
  const author = text(raw.author)
  const title = text(raw.title)
  return {
    id: text(raw.id),
    resourceId: text(raw.resourceId) || null,
    videoUrl: httpUrl(raw.videoUrl),
    coverUrl: httpUrl(raw.coverUrl) || null,
    title: author ? `@${author}` : title || '星秀',
    author,
    duration: int(raw.duration),
    likeCount: int(raw.likeCount),
    createdAt: serverTime(raw.createdAt),
  }
}

export function createStarShowRepository(api, options = {}) {
  // Grows after every favorite change; the favorites list reloads on it.
  const favoritesVersion = ref(0)
  async function attempt(fallback, work) {
    try {
      return await work()
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  return {
    favoritesVersion,

    fetchNext: (index) =>
      attempt(StarShowFallback.next, async () => {
        const data = asObject(decodeData((await api.get(StarShowPath.next)).data, StarShowFallback.next))
        const item = data && starShowItem(data, index, options)
        if (!item) throw new ApiError(StarShowFallback.noVideo)
        return item
      }),

    async favorite(item) {
      if (!item?.resourceId) return
      const body = { resourceId: item.resourceId, title: item.serverDescription, author: item.serverAuthor, coverUrl: item.coverUrl ?? '' }
      if (item.serverLikes !== null && item.serverLikes >= 0) body.likeCount = item.serverLikes
      await attempt(StarShowFallback.favorite, async () => decodeData((await api.post(StarShowPath.favorite, body)).data, StarShowFallback.favorite))
      favoritesVersion.value += 1
    },

    async unfavorite(resourceId) {
      const id = text(resourceId)
      if (!INTEGER_ID.test(id)) throw new ApiError(StarShowFallback.unfavorite)
      await attempt(StarShowFallback.unfavorite, async () =>
        decodeData((await api.delete(`${StarShowPath.favorite}/${encodeURIComponent(id)}`)).data, StarShowFallback.unfavorite),
      )
      favoritesVersion.value += 1
    },

    favoritePage: (pageNum = 1) =>
      attempt(StarShowFallback.favoritePage, async () =>
        decodePage(
          (await api.get(StarShowPath.favoritePage, { params: { pageNum, pageSize: FAVORITES_PAGE_SIZE } })).data,
          favoriteRecord,
          StarShowFallback.favoritePage,
        ),
      ),

    favoriteCount: () =>
      attempt(StarShowFallback.favoriteCount, async () => int(decodeData((await api.get(StarShowPath.favoriteCount)).data, StarShowFallback.favoriteCount))),
  }
}

export const starShowRepository = createStarShowRepository(http)
