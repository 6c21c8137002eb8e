/*
 * The main window's chrome while the workspace shows (the Windows client draws its own
 * title bar): where a press moves the window, and what closing it does.
 */
import { DRAG_REGION_ATTR, dragOnceMoved, isDragRegion } from '../../app/bridge/dragRegion.js'
import { hasAnyEscLayerOpen } from '../../app/escLayers.js'
import { StorageKeys } from '../../app/storage.js'

// How far below the workspace's top edge a press still moves the window.
export const TOP_DRAG_BAND_PX = 36

// What the user works with: a press on it never moves the window.
const INTERACTIVE = [
  'input',
  'textarea',
  'select',
  'button',
  'a',
  'label',
  'video',
  '[contenteditable]:not([contenteditable="false"])',
  '[role="button"]',
  '[role="tab"]',
  '[role="menuitem"]',
]

const TOP_BAND_EXCLUDED = [...INTERACTIVE, '[role="dialog"]', '[aria-modal="true"]', '[data-esc-layer]', `[${DRAG_REGION_ATTR}]`].join(', ')

const REGION_EXCLUDED = [...INTERACTIVE, '[role="option"]', '[role="slider"]'].join(', ')

const elementOf = (target) => (target && target.nodeType === 1 ? target : (target?.parentElement ?? null))

// A primary press near the top of the workspace, away from anything the user works with.
export function startsTopBandDrag(event, container) {
  if (event.button !== 0 || event.defaultPrevented || !container) return false
  const element = elementOf(event.target)
  if (!element || !container.contains(element)) return false
  if (event.clientY - container.getBoundingClientRect().top > TOP_DRAG_BAND_PX) return false
  return element.closest(TOP_BAND_EXCLUDED) === null
}

// A primary press inside a marked drag region (on an unmarked child: a marked element
// itself is the bridge's own rule), not on a control, a scrollbar or a pointer target.
export function startsRegionDrag(event, getStyle = (element) => getComputedStyle(element)) {
  if (event.button !== 0 || event.defaultPrevented) return false
  const element = elementOf(event.target)
  if (!element || element.hasAttribute(DRAG_REGION_ATTR)) return false
  const region = element.closest(`[${DRAG_REGION_ATTR}]`)
  if (!region || !isDragRegion(region)) return false
  if (element.closest(REGION_EXCLUDED) !== null) return false
  if ((element.clientWidth > 0 && event.offsetX > element.clientWidth) || (element.clientHeight > 0 && event.offsetY > element.clientHeight)) return false
  return getStyle(element).cursor !== 'pointer'
}

// Installs both rules on `target` while the workspace shows; a double press toggles
// maximise. Window calls that fail are ignored. Returns the remover.
export function installWorkspaceDrag(target, { container, startDragging, toggleMaximize }) {
  let waiting = () => {}
  const onMouseDown = (event) => {
    if (!startsTopBandDrag(event, container()) && !startsRegionDrag(event)) return
    event.preventDefault()
    waiting()
    // Only a press that moves drags: a quick click stays a click.
    if (event.detail >= 2)
      Promise.resolve()
        .then(toggleMaximize)
        .catch(() => {})
    else waiting = dragOnceMoved(target, event, startDragging)
  }
  target.addEventListener('mousedown', onMouseDown)
  return () => {
    waiting()
    target.removeEventListener('mousedown', onMouseDown)
  }
}

// ---- closing ----

export const CloseAction = Object.freeze({ minimize: 'minimize', exit: 'exit' })

export function readCloseBehavior(store) {
  return {
    action: store.get(StorageKeys.windowCloseAction) === CloseAction.exit ? CloseAction.exit : CloseAction.minimize,
    noPrompt: store.get(StorageKeys.windowCloseNoPrompt) === '1',
  }
}

// Escape in the main window closes it, unless switched off, repeated, composing, typed
// into a field, or taken by an open layer.
export function escapeMayClose(event, store, doc = document) {
  if (event.key !== 'Escape' || event.repeat || event.isComposing) return false
  if (store.get(StorageKeys.escCloseEnabled) === '0') return false
  const focused = elementOf(event.target)
  if (focused?.closest?.('input, textarea, [contenteditable]:not([contenteditable="false"])')) return false
  return !hasAnyEscLayerOpen(doc)
}
