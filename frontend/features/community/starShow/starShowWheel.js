// The wheel over the "星秀" stage: the wheel drags the slides, a long enough pull moves at
// once, a shorter one moves or springs back once the wheel has been quiet, and the ends
// resist. After a wheel move the wheel is ignored until it rests, so one flick moves once.
// A pull is judged by the wheel's own distance: a flick while the previous move still slides
// in starts from where the slide stands and moves on, never back.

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
  let base = 0 // the drag shown when the pull began
  let pull = 0 // the pull's own wheel distance, negative towards the next item

  function release() {
    releaseTimer = null
    const moved = pull
    pull = 0
    if (moved !== 0) {
      const direction = moved < 0 ? 1 : -1
      const exists = direction > 0 ? deps.hasNext() : deps.hasPrevious()
      if (exists && Math.abs(moved) >= releaseDistance(deps.height()) && deps.navigate(direction)) return
    }
    if (deps.offset() !== 0) deps.springBack()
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
    if (releaseTimer === null) {
      base = deps.offset()
      pull = 0
    } else cancel(releaseTimer)
    releaseTimer = null
    const down = delta > 0
    const atEdge = down ? !deps.hasNext() : !deps.hasPrevious()
    const limit = atEdge ? EDGE_LIMIT_PX : height
    pull = Math.max(-limit, Math.min(limit, pull - delta * (atEdge ? EDGE_RESISTANCE : 1)))
    deps.setOffset(base + pull)
    if (!atEdge && Math.abs(pull) >= immediateDistance(height)) {
      const moved = deps.navigate(pull < 0 ? 1 : -1)
      if (moved) {
        pull = 0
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
    pull = 0
  }

  return { onWheel, dispose }
}
