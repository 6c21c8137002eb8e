/*
 * A page the end-to-end harness marked before any script ran can lift the "星秀" feed's
 * preparation time limit. A normal page exposes nothing.
 */
import { untimePreparation } from './starShowFeed.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloStarShow = Object.freeze({
    // Flows that check moves, not speed, end a preparation on the video's own events only:
    // a busy machine's first frame may come after the limit (its rule has unit tests).
    untime: () => untimePreparation(),
  })
}
