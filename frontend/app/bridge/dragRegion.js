/*
 * Window drag regions: a primary-button press on an element that itself carries
 * the marker (any value but "false") moves the window; a double press toggles
 * maximise. Children of a marked element do not drag unless they are marked too.
 */

export const DRAG_REGION_ATTR = 'data-quillo-drag-region'

export function isDragRegion(element) {
  if (!element || typeof element.getAttribute !== 'function') return false
  const value = element.getAttribute(DRAG_REGION_ATTR)
  return value !== null && value !== 'false'
}

// Installs the rule on `target` (a window); `startDragging()` and
// `toggleMaximize()` ask the shell. Returns the remover.
export function installDragRegions(target, { startDragging, toggleMaximize }) {
  const onMouseDown = (event) => {
    if (event.button !== 0 || !isDragRegion(event.target)) return
    event.preventDefault()
    const step = event.detail === 2 ? toggleMaximize : event.detail === 1 ? startDragging : null
    if (step)
      Promise.resolve()
        .then(step)
        .catch(() => {})
  }
  target.addEventListener('mousedown', onMouseDown)
  return () => target.removeEventListener('mousedown', onMouseDown)
}
