/*
 * A page the end-to-end harness marked before any script ran can open this window's
 * gift picker for a chat (the composer that opens it is not built yet) and play the
 * reward a received message earns; a normal page exposes nothing.
 */
import { openChatGiftPicker } from './giftMessages.js'
import { playRewardOf } from './receivedGifts.js'
import { currentReward } from './rewardQueue.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloGifts = Object.freeze({
    openChatGiftPicker,
    // The reward of a received message record: false when it earns none.
    playRewardOf,
    currentReward: () => currentReward.value,
  })
}
