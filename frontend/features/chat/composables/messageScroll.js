/*
 * The message list's scroll rules as plain functions of the viewport's numbers: when the
 * list counts as at the bottom or stuck to it, when an older page is due, where the
 * reading position goes after older messages were put in front, and what new messages
 * at the end do.
 */
export const AT_BOTTOM_PX = 48
export const STICK_PX = 72
export const SIDEBAR_STICK_PX = 96
export const LOAD_OLDER_TOP_PX = 48
export const FRAME_WAIT_MS = 120
export const FOCUS_MIN_TOP_PX = 24
export const FOCUS_TOLERANCE_PX = 4
// Rows of an older page drawn per frame.
export const STAGED_ROWS_PER_FRAME = 5

export const distanceToEnd = ({ scrollTop, scrollHeight, clientHeight }) => Math.max(0, scrollHeight - clientHeight - scrollTop)
export const isAtBottom = (metrics) => distanceToEnd(metrics) <= AT_BOTTOM_PX
export const isStuck = (metrics) => distanceToEnd(metrics) <= STICK_PX

export function shouldLoadOlder({ scrollTop, loading, loadingOlder, olderFailed, finished, pending }) {
  return scrollTop <= LOAD_OLDER_TOP_PX && !loading && !loadingOlder && !olderFailed && !finished && !pending
}

// The previously first message stays where it was.
export const restoredScrollTop = ({ oldHeight, oldTop, newHeight }) => newHeight - oldHeight + oldTop

/**
 * What messages arriving at the end do: 'none' (not an arrival), 'scroll' (to the end) or
 * 'prompt' with the number of new messages to add to the pending count. An arrival is a
 * last message the list did not hold before; the list may have lost rows above at the same
 * time (the cache keeps the open conversation within its window), so its length says nothing.
 */
export function arrivalAction({ previous, next, loadingOlder, jumping, stuck, distance }) {
  const last = next.at(-1)
  if (!last || loadingOlder || jumping) return { kind: 'none' }
  const before = new Set(previous.map((message) => message.messageID))
  if (before.has(last.messageID)) return { kind: 'none' }
  if (last.isSelf || stuck || distance <= STICK_PX) return { kind: 'scroll' }
  const lastBefore = previous.at(-1)?.messageID
  const at = lastBefore ? next.findIndex((message) => message.messageID === lastBefore) : -1
  const added = at >= 0 ? next.length - 1 - at : next.filter((message) => !before.has(message.messageID)).length
  return { kind: 'prompt', added: Math.max(1, added) }
}

// The viewport top that puts an element at max(24, (viewport - element) / 2) from the top.
export function focusScrollTop({ elementTop, elementHeight, viewportHeight }) {
  return Math.max(0, elementTop - Math.max(FOCUS_MIN_TOP_PX, (viewportHeight - elementHeight) / 2))
}

// One animation frame or 120 ms, whichever comes first.
export function frameWait() {
  return new Promise((resolve) => {
    let done = false
    const finish = () => {
      if (done) return
      done = true
      resolve()
    }
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(finish)
    setTimeout(finish, FRAME_WAIT_MS)
  })
}
