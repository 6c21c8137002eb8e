/*
 * Main files: giftRepository.js (list, send; unknown outcomes kept by request id),
 * pendingGifts.js, giftPurchases.js, giftDialogs.js and components/ (picker, member picker),
 * rewardQueue.js + receivedGifts.js (rewards of received cards), orderGifts.js, orderGiftInbox.js.
 * Stand-in: areas/gifts. E2E: messaging.test.mjs (gift flows).
 */
// Gifts and rewards: the gift service, the gift picker and the group member picker, the
// reward queue with its full-window overlay, the order gift inbox of providers and the
// bean amount display. The layers are one overlay of the main window.
import { followReceivedGifts } from './receivedGifts.js'

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

export { createGiftRepository, paymentOutcomeUnknown } from './giftRepository.js'
export { pickGiftReceiver } from './giftDialogs.js'
export { playReward } from './rewardQueue.js'
export { rewardVisualFromMessage } from './rewardVisuals.js'
export { openChatGiftPicker } from './giftMessages.js'
export { openOrderGiftPicker, orderGiftRequestId } from './orderGifts.js'
export { forgetDeliveredGiftCard } from './pendingGifts.js'

// Gift cards received while the workspace shows play their rewards, whichever section is open.
export const workspaceServices = { receivedGifts: () => followReceivedGifts() }

export const overlays = {
  gifts: () => import('./components/GiftOverlays.vue'),
}
