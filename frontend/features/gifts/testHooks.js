/*
 * A page the end-to-end harness marked before any script ran can ask which reward a
 * received message earns, and play it; a normal page exposes nothing.
 */
import { playRewardOf } from './receivedGifts.js'
import { currentReward } from './rewardQueue.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloGifts = Object.freeze({
    // The reward of a received message record: false when it earns none.
    playRewardOf,
    currentReward: () => currentReward.value,
  })
}
