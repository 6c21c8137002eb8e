// The user's emoji tabs, favorites and packs on the marketplace's server, with short-lived
// copies in memory and, for the lists, in the key/value store under the user's scope.
// Nothing is cached when a call fails.
import { ref } from 'vue'
import { ApiPath, apiSubPath } from '../../api/apiPath.js'
import { ApiError, asObject, decodeData, text, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { StorageKeys, storage as appStorage } from '../../app/storage.js'
import { createRequestIdKeeper, newRequestId } from '../../session/requestIds.js'
import { mapPack, mapPackDetail, mapSticker, mapTab, objectItems, stickerToWire } from './emojiRecords.js'

const HOUR_MS = 60 * 60 * 1000

export const EmojiFallback = Object.freeze({
  tabs: '加载表情面板失败',
  favorites: '加载表情收藏失败',
  addFavorite: '收藏表情失败',
  removeFavorite: '取消收藏失败',
  storePacks: '加载表情商店失败',
  myPacks: '加载我的表情包失败',
  myPanelPacks: '加载面板表情包失败',
  packDetail: '加载表情包详情失败',
  packMissing: '表情包不存在',
  packDetailFormat: '表情包详情格式异常',
  asset: '加载表情资源失败',
  assetMissing: '表情资源不存在',
  assetFormat: '表情资源格式异常',
  purchase: '购买表情包失败',
  addPanelPack: '添加到面板失败',
  removePanelPack: '移出面板失败',
})

// The persisted lists: cache key, time-stamp key, lifetime.
export const PERSISTED_LISTS = Object.freeze({
  tabs: { key: StorageKeys.emojiTabsCache, at: StorageKeys.emojiTabsCacheAt, ttlMs: 12 * HOUR_MS },
  favorites: { key: StorageKeys.emojiFavoritesCache, at: StorageKeys.emojiFavoritesCacheAt, ttlMs: 12 * HOUR_MS },
  myPacks: { key: StorageKeys.emojiMyPacksCache, at: StorageKeys.emojiMyPacksCacheAt, ttlMs: 6 * HOUR_MS },
  myPanelPacks: { key: StorageKeys.emojiMyPanelPacksCache, at: StorageKeys.emojiMyPanelPacksCacheAt, ttlMs: 6 * HOUR_MS },
})
export const PACK_STICKERS_TTL_MS = 12 * HOUR_MS

// The active account's id, else the chat user id, else "guest".
export function emojiUserScope(storage) {
  const read = (key) => text(storage.get(key))
  return read(StorageKeys.activeUserId) || read(StorageKeys.imUserId) || 'guest'
}

const packSpec = (packId) => ({
  key: StorageKeys.emojiPackCachePrefix + packId,
  at: StorageKeys.emojiPackCacheAtPrefix + packId,
  ttlMs: PACK_STICKERS_TTL_MS,
})

// A purchase that got no answer, or an HTTP failure, may still have been paid: its request
// id is kept for the next try. The service's own refusals come as envelopes.
function purchaseError(error) {
  const status = error?.response?.status
  const unknown = !(error instanceof ApiError) && (!Number.isInteger(status) || status >= 500)
  const converted = toApiError(error, EmojiFallback.purchase)
  return unknown ? Object.assign(converted, { outcomeUnknown: true }) : converted
}

export function createEmojiStoreRepository({
  api = http,
  storage = appStorage,
  now = () => Date.now(),
  requestIds = createRequestIdKeeper(() => newRequestId('emoji')),
} = {}) {
  const lists = { tabs: null, favorites: null, storePacks: null, myPacks: null, myPanelPacks: null }
  const packStickers = new Map()
  const packDetails = new Map()
  const assets = new Map()
  const tabsVersion = ref(0)
  const favoritesVersion = ref(0)

  const scoped = (key) => `${key}_${emojiUserScope(storage)}`

  function readPersisted(slot) {
    const at = Number(storage.get(scoped(slot.at)))
    if (!(at > 0) || now() - at > slot.ttlMs) return null
    try {
      const parsed = JSON.parse(storage.get(scoped(slot.key)) ?? '')
      return Array.isArray(parsed) ? parsed : null
    } catch {
      return null
    }
  }
  function writePersisted(slot, items) {
    storage.set(scoped(slot.key), JSON.stringify(items))
    storage.set(scoped(slot.at), String(now()))
  }
  function removePersisted(slot) {
    storage.remove(scoped(slot.key))
    storage.remove(scoped(slot.at))
  }

  async function call(fallback, send) {
    try {
      return decodeData((await send()).data, fallback)
    } catch (error) {
      throw toApiError(error, fallback)
    }
  }

  // Memory, then the persisted copy (when the list has one), then the server.
  async function readList(name, path, mapper, fallback) {
    if (lists[name]) return lists[name]
    const slot = PERSISTED_LISTS[name]
    const persisted = slot ? readPersisted(slot) : null
    if (persisted) return (lists[name] = objectItems(persisted).map(mapper))
    const items = objectItems(await call(fallback, () => api.get(path)))
    if (slot) writePersisted(slot, items)
    return (lists[name] = items.map(mapper))
  }

  function clearTabs() {
    lists.tabs = null
    removePersisted(PERSISTED_LISTS.tabs)
    tabsVersion.value++
  }
  function clearFavorites() {
    lists.favorites = null
    removePersisted(PERSISTED_LISTS.favorites)
    favoritesVersion.value++
  }
  function clearMyPacks() {
    lists.storePacks = lists.myPacks = lists.myPanelPacks = null
    removePersisted(PERSISTED_LISTS.myPacks)
    removePersisted(PERSISTED_LISTS.myPanelPacks)
  }
  function clearPackStickers(packId) {
    removePersisted(packSpec(packId))
    packStickers.delete(packId)
    packDetails.delete(packId)
  }
  function emptyMemory() {
    for (const name of Object.keys(lists)) lists[name] = null
    packStickers.clear()
    packDetails.clear()
    assets.clear()
  }

  const requirePackId = (packId) => {
    const id = text(packId)
    if (!id) throw new ApiError(EmojiFallback.packMissing)
    return id
  }

  async function fetchPackDetail(packId) {
    const id = requirePackId(packId)
    if (packDetails.has(id)) return packDetails.get(id)
    const data = asObject(await call(EmojiFallback.packDetail, () => api.get(apiSubPath(ApiPath.appEmojiStorePacks, id))))
    if (!data) throw new ApiError(EmojiFallback.packDetailFormat)
    const detail = mapPackDetail(data)
    packDetails.set(id, detail)
    return detail
  }

  async function changePanel(packId, fallback, send) {
    const id = requirePackId(packId)
    await call(fallback, () => send(apiSubPath(ApiPath.appEmojiMyPanelPacks, id)))
    clearTabs()
    clearMyPacks()
  }

  return Object.freeze({
    tabsVersion,
    favoritesVersion,

    fetchTabs: () => readList('tabs', ApiPath.appEmojiTabs, mapTab, EmojiFallback.tabs),
    fetchFavorites: () => readList('favorites', ApiPath.appEmojiFavoriteList, mapSticker, EmojiFallback.favorites),
    fetchStorePacks: () => readList('storePacks', ApiPath.appEmojiStorePacks, mapPack, EmojiFallback.storePacks),
    fetchMyPacks: () => readList('myPacks', ApiPath.appEmojiMyPacks, mapPack, EmojiFallback.myPacks),
    fetchMyPanelPacks: () => readList('myPanelPacks', ApiPath.appEmojiMyPanelPacks, mapPack, EmojiFallback.myPanelPacks),

    async addFavorite(assetId, source = 'chat') {
      const id = text(assetId)
      if (!id) return
      await call(EmojiFallback.addFavorite, () => api.post(apiSubPath(ApiPath.appEmojiFavorite, id), null, { params: { source } }))
      clearFavorites()
    },

    async removeFavorite(assetId) {
      const id = text(assetId)
      if (!id) return
      await call(EmojiFallback.removeFavorite, () => api.delete(apiSubPath(ApiPath.appEmojiFavorite, id)))
      clearFavorites()
    },

    fetchPackDetail,

    async fetchPackStickers(packId) {
      const id = text(packId)
      if (!id) return []
      if (packStickers.has(id)) return packStickers.get(id)
      const persisted = readPersisted(packSpec(id))
      if (persisted) {
        const stickers = objectItems(persisted).map(mapSticker)
        packStickers.set(id, stickers)
        return stickers
      }
      const { stickers } = await fetchPackDetail(id)
      writePersisted(packSpec(id), stickers.map(stickerToWire))
      packStickers.set(id, stickers)
      return stickers
    },

    async fetchAsset(assetId) {
      const id = text(assetId)
      if (!id) throw new ApiError(EmojiFallback.assetMissing)
      if (assets.has(id)) return assets.get(id)
      const data = asObject(await call(EmojiFallback.asset, () => api.get(apiSubPath(ApiPath.appEmojiAsset, id))))
      if (!data) throw new ApiError(EmojiFallback.assetFormat)
      const asset = mapSticker(data)
      assets.set(id, asset)
      return asset
    },

    // Paid once per request id: a retry after an unknown outcome sends the same id.
    async purchasePack(packId) {
      const id = requirePackId(packId)
      await requestIds.run(id, async (requestId) => {
        let answer
        try {
          answer = await api.post(`${apiSubPath(ApiPath.appEmojiPurchasePack, id)}/purchase`, { requestId })
        } catch (error) {
          throw purchaseError(error)
        }
        decodeData(answer.data, EmojiFallback.purchase)
      })
      clearTabs()
      clearMyPacks()
      clearPackStickers(id)
    },

    addPanelPack: (packId) => changePanel(packId, EmojiFallback.addPanelPack, (path) => api.post(path)),
    removePanelPack: (packId) => changePanel(packId, EmojiFallback.removePanelPack, (path) => api.delete(path)),

    // Every persisted list of the current user scope, the pack sticker lists of all packs
    // included, and every memory copy; the panels reload once.
    clearPersistentCache() {
      for (const slot of Object.values(PERSISTED_LISTS)) removePersisted(slot)
      const suffix = `_${emojiUserScope(storage)}`
      const packKeys = (storage.keys?.() ?? []).filter((key) => key.startsWith(StorageKeys.emojiPackCachePrefix) && key.endsWith(suffix))
      for (const key of packKeys) storage.remove(key)
      emptyMemory()
      tabsVersion.value++
      favoritesVersion.value++
    },

    invalidateAll() {
      emptyMemory()
      tabsVersion.value++
      favoritesVersion.value++
    },
  })
}

export const emojiStoreRepository = createEmojiStoreRepository()
