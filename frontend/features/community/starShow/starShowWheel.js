// The wheel over the "星秀" stage: the wheel drags the slides, a long enough pull moves at
// once, a shorter one moves or springs back once the wheel has been quiet, and the ends
// resist. After a wheel move the wheel is ignored until it rests, so one flick moves once.

export const WHEEL_QUIET_MS = 140
export const WHEEL_LOCK_MS = 900
export const EDGE_RESISTANCE = 0.3
export const EDGE_LIMIT_PX = 72
const LINE_PX = 16

export const immediateDistance = (height) => Math.min(height * 0.14, 90)
export const releaseDistance = (height) => Math.max(height * 0.07, 40)

// The wheel event's vertical delta in pixels.
export function wheelPixels(event, height) {
  const delta = Number(event.deltaY) || 0
  if (event.deltaMode === 1) return delta * LINE_PX
  if (event.deltaMode === 2) return delta * height
  return delta
}

/**
 * deps: now(), setTimeout, clearTimeout, height() (the stage's), hasNext(), hasPrevious(),
 * offset() and setOffset(px) (the drag), navigate(direction) -> whether it moved,
 * springBack().
 */
export function createStarShowWheel(deps) {
  const { now = () => Date.now(), setTimeout: later = setTimeout, clearTimeout: cancel = clearTimeout } = deps
  let lockedAt = null
  let lastEventAt = 0
  let releaseTimer = null

  function release() {
    releaseTimer = null
    const offset = deps.offset()
    if (offset === 0) return
    const direction = offset < 0 ? 1 : -1
    const exists = direction > 0 ? deps.hasNext() : deps.hasPrevious()
    if (exists && Math.abs(offset) >= releaseDistance(deps.height()) && deps.navigate(direction)) return
    deps.springBack()
  }

  function onWheel(event) {
    const at = now()
    if (lockedAt !== null) {
      const quiet = at - lastEventAt >= WHEEL_QUIET_MS
      lastEventAt = at
      if (!quiet && at - lockedAt < WHEEL_LOCK_MS) return
      lockedAt = null
    }
    lastEventAt = at
    const height = deps.height()
    const delta = wheelPixels(event, height)
    if (!delta) return
    const down = delta > 0
    const atEdge = down ? !deps.hasNext() : !deps.hasPrevious()
    const limit = atEdge ? EDGE_LIMIT_PX : height
    const moved = deps.offset() - delta * (atEdge ? EDGE_RESISTANCE : 1)
    const offset = Math.max(-limit, Math.min(limit, moved))
    deps.setOffset(offset)
    if (releaseTimer !== null) cancel(releaseTimer)
    releaseTimer = null
    if (!atEdge && Math.abs(offset) >= immediateDistance(height)) {
      if (deps.navigate(offset < 0 ? 1 : -1)) {
        lockedAt = at
        return
      }
    }
    releaseTimer = later(release, WHEEL_QUIET_MS)
  }

  function dispose() {
    if (releaseTimer !== null) cancel(releaseTimer)
    releaseTimer = null
    lockedAt = null
  }

  return { onWheel, dispose }
}
