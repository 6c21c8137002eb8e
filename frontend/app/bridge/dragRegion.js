/*
 * Window drag regions: a primary-button press on an element that itself carries
 * the marker (any value but "false") moves the window once the pointer moves with the
 * button held; a double press toggles maximise. Children of a marked element do not
 * drag unless they are marked too.
 */

export const DRAG_REGION_ATTR = 'data-quillo-drag-region'

export function isDragRegion(element) {
  if (!element || typeof element.getAttribute !== 'function') return false
  const value = element.getAttribute(DRAG_REGION_ATTR)
  return value !== null && value !== 'false'
}

// How far the pointer moves with the button held before the window follows it. A
// press that does not move stays a click: the shell's drag would otherwise take the
// button's release, and a quick click near a control would leave the window hanging on
// the pointer.
export const DRAG_START_DISTANCE_PX = 4

const run = (step) =>
  Promise.resolve()
    .then(step)
    .catch(() => {})

// After a primary press `down` on `target` (a window): `startDragging` once the pointer
// moved DRAG_START_DISTANCE_PX with the button held; a release, a move without the
// button or the window losing focus ends the wait. Returns the ender.
export function dragOnceMoved(target, down, startDragging) {
  const end = () => {
    target.removeEventListener('mousemove', onMove, true)
    target.removeEventListener('mouseup', end, true)
    target.removeEventListener('blur', end)
  }
  const onMove = (move) => {
    if ((move.buttons & 1) === 0) return end()
    if (Math.hypot(move.clientX - down.clientX, move.clientY - down.clientY) < DRAG_START_DISTANCE_PX) return
    end()
    run(startDragging)
  }
  target.addEventListener('mousemove', onMove, true)
  target.addEventListener('mouseup', end, true)
  target.addEventListener('blur', end)
  return end
}

// Installs the rule on `target` (a window); `startDragging()` and
// `toggleMaximize()` ask the shell. Returns the remover.
export function installDragRegions(target, { startDragging, toggleMaximize }) {
  let waiting = () => {}
  const onMouseDown = (event) => {
    if (event.button !== 0 || !isDragRegion(event.target)) return
    event.preventDefault()
    waiting()
    if (event.detail === 2) run(toggleMaximize)
    else if (event.detail === 1) waiting = dragOnceMoved(target, event, startDragging)
  }
  target.addEventListener('mousedown', onMouseDown)
  return () => {
    waiting()
    target.removeEventListener('mousedown', onMouseDown)
  }
}
