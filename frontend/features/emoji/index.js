// Custom emoji (stickers): the store repository (tabs, favorites, packs, purchases), the
// desktop file cache that shows a sticker seen once from disk, and section "emoji" (the
// emoji center).
export { emojiStoreRepository } from './emojiStoreRepository.js'
export { desktopEmojiFileCache } from './desktopEmojiFileCache.js'
export { addStickerFromChat } from './stickerFromChat.js'

export const sections = { emoji: () => import('./components/EmojiCenterPane.vue') }

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()
