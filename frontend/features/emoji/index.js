/*
 * Main files: emojiStoreRepository.js, desktopEmojiFileCache.js (the shell's sticker cache),
 * stickerFromChat.js, components/EmojiCenterPane.vue (section "emoji").
 * Stand-in: areas/emoji. E2E: emoji_center.test.mjs.
 */
// Custom emoji (stickers): the store repository (tabs, favorites, packs, purchases), the
// desktop file cache that shows a sticker seen once from disk, and section "emoji" (the
// emoji center).
export { emojiStoreRepository } from './emojiStoreRepository.js'
export { desktopEmojiFileCache } from './desktopEmojiFileCache.js'
export { addStickerFromChat } from './stickerFromChat.js'

export const sections = { emoji: () => import('./components/EmojiCenterPane.vue') }
