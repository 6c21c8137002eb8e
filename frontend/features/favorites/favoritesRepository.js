// The message favourites' server calls: keep a message, page and count them (by type),
// delete one.
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, decodeData, toApiError } from '../../api/envelope.js'
import { isPlainObject } from '../../api/payload.js'
import { http } from '../../api/http.js'
import { favoriteCounts, favoriteRecord } from './favoriteRecords.js'

export const FavoritesFallback = Object.freeze({
  add: '收藏失败',
  page: '获取收藏失败',
  pageShape: '收藏列表返回格式异常',
  counts: '获取收藏统计失败',
  delete: '删除收藏失败',
})
export const FAVORITES_PAGE_SIZE = 20

const atLeastOne = (value, fallback) => {
  const parsed = Math.trunc(Number(value))
  return Number.isFinite(parsed) && parsed >= 1 ? parsed : fallback
}

export function createFavoritesRepository(api) {
  const call = async (fallback, run) => {
    try {
      return decodeData((await run()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }
  return Object.freeze({
    // Answers {id, duplicated}: duplicated when the message was already kept.
    async add(record) {
      const data = await call(FavoritesFallback.add, () => api.post(ApiPath.appFavoriteAdd, record))
      const body = isPlainObject(data) ? data : {}
      return { id: body.id === undefined || body.id === null ? '' : String(body.id), duplicated: body.duplicated === true }
    },
    // { rows, total }; elemType filters when given.
    async page({ pageNum, pageSize, elemType } = {}) {
      const params = { pageNum: atLeastOne(pageNum, 1), pageSize: atLeastOne(pageSize, FAVORITES_PAGE_SIZE) }
      if (elemType) params.elemType = elemType
      const data = await call(FavoritesFallback.page, () => api.get(ApiPath.appFavoritePage, { params }))
      if (!isPlainObject(data)) throw new ApiError(FavoritesFallback.pageShape)
      const rows = Array.isArray(data.rows) ? data.rows : Array.isArray(data.records) ? data.records : []
      const total = Math.max(0, Math.trunc(Number(data.total)) || 0)
      return { rows: rows.filter(isPlainObject).map(favoriteRecord), total }
    },
    async counts() {
      return favoriteCounts(await call(FavoritesFallback.counts, () => api.get(ApiPath.appFavoriteCounts)))
    },
    async delete(id) {
      await call(FavoritesFallback.delete, () => api.delete(apiSubPath(ApiPath.appFavoriteAdd, String(id))))
    },
  })
}

export const favoritesRepository = createFavoritesRepository(http)
