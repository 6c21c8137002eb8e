// Custom emoji (stickers): the store repository (tabs, favorites, packs, purchases) and
// the desktop file cache that shows a sticker seen once from disk.
export { emojiStoreRepository } from './emojiStoreRepository.js'
export { desktopEmojiFileCache } from './desktopEmojiFileCache.js'
