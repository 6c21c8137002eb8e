// Custom emoji (stickers): the store repository (tabs, favorites, packs, purchases) and
// the desktop file cache that shows a sticker seen once from disk.
export { EmojiFallback, PERSISTED_LISTS, createEmojiStoreRepository, emojiStoreRepository, emojiUserScope } from './emojiStoreRepository.js'
export { mapPack, mapPackDetail, mapSticker, mapTab } from './emojiRecords.js'
export {
  MAX_PARALLEL_DOWNLOADS,
  createDesktopEmojiFileCache,
  createDownloadLimiter,
  desktopEmojiFileCache,
  emojiCacheKey,
  emptyCacheStats,
} from './desktopEmojiFileCache.js'
