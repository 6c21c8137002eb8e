/*
 * A page the end-to-end harness marked before any script ran can open this window's
 * gift picker for a chat (the composer that opens it is not built yet) and play the
 * reward a received message earns; a normal page exposes nothing.
 */
import { openChatGiftPicker } from './giftMessages.js'
import { currentReward, playReward } from './rewardQueue.js'
import { rewardVisualFromMessage } from './rewardVisuals.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloGifts = Object.freeze({
    openChatGiftPicker,
    // The reward of a received message record: false when it earns none.
    playRewardOf(message) {
      const visual = rewardVisualFromMessage(message)
      if (visual) playReward(visual)
      return visual !== null
    },
    currentReward: () => currentReward.value,
  })
}
