/*
 * A page the end-to-end harness marked before any script ran can ask which reward a
 * received message earns, and play it; a normal page exposes nothing.
 */
import { currentReward, playReward } from './rewardQueue.js'
import { rewardVisualFromMessage } from './rewardVisuals.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloGifts = Object.freeze({
    // The reward of a received message record: false when it earns none.
    playRewardOf(message) {
      const visual = rewardVisualFromMessage(message)
      if (visual) playReward(visual)
      return visual !== null
    },
    currentReward: () => currentReward.value,
  })
}
