// Gifts and rewards: the gift service, the gift picker and the group member picker, the
// reward queue with its full-window overlay, the order gift inbox of providers and the
// bean amount display. The layers are one overlay of the main window.
// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

export { EMPTY_PAYLOAD_MESSAGE, GiftFallback, LIST_TTL_MS, createGiftRepository, giftRepository, giftSendBody } from './giftRepository.js'
export { closeGiftPicker, closeGiftReceiverPicker, giftPickerRequest, giftReceiverRequest, openGiftPicker, pickGiftReceiver } from './giftDialogs.js'
export {
  MAX_HEIGHT_FACTOR,
  MAX_QUEUED,
  MAX_WIDTH,
  REWARD_ANIMATION_GRACE_MS,
  REWARD_ANIMATION_TIMEOUT_MS,
  REWARD_IMAGE_DURATION_MS,
  clearRewardQueue,
  currentReward,
  finishReward,
  playReward,
} from './rewardQueue.js'
export { isAllowedMediaUrl, rewardHeadline, rewardVisualFromGiftCard, rewardVisualFromMessage, rewardVisualFromPayload } from './rewardVisuals.js'
export { ORDER_REVIEW_GIFT_BIZ_TYPE, attachOrderGiftEffectInbox, clearOrderGiftEffects, refreshOrderGiftEffects } from './orderGiftInbox.js'
export { openChatGiftPicker, sendGiftCard } from './giftMessages.js'
export { forgetPendingGift, pendingGiftFor } from './pendingGifts.js'
export { MAX_MEMBERS } from './composables/useGiftReceivers.js'
export { VIDEO_CACHE_LIMIT } from './svgaMovies.js'
export { COMPACT_FROM } from './beanAmount.js'

// Small and used by lists everywhere: not lazy.
export { default as BeanIcon } from './components/BeanIcon.vue'
export { default as BeanAmount } from './components/BeanAmount.vue'

export const overlays = {
  gifts: () => import('./components/GiftOverlays.vue'),
}
