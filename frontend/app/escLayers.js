/*
 * Escape layers: overlays that take Escape before the window does. A component
 * marks a closable layer with data-esc-layer and its close button with
 * data-esc-close.
 */
import { closeCurrentDesktopPopup } from './windows/current.js'

// Bound on an overlay's mask (v-bind) to mark it as a layer.
export const ESC_LAYER_ATTRS = Object.freeze({ 'data-esc-layer': '' })

export const ESC_PRIORITY_LAYER_SELECTORS = Object.freeze([
  '[aria-modal="true"]',
  '[data-esc-layer]',
  '.policy-modal',
  '.protocol-confirm-modal',
  '.global-search-mask',
  '.location-preview-overlay',
  '.media-preview-overlay',
  '.relay-detail-mask',
  '.group-call-overlay',
  '.call-session-overlay',
  '.web-profile-modal-mask',
  '.close-prompt-mask',
  '.im-kicked-mask',
  '.lock-modal-mask',
  '.update-modal-mask',
  '.confirm-mask',
  '.crop-mask',
  '.group-manage-dialog-mask',
  '.group-manage-overlay',
  '.group-profile-modal-mask',
  '.group-mute-duration-mask',
  '.danger-dialog-mask',
  '.forward-dialog-mask',
  '.friend-dialog-mask',
  '.group-avatar-picker-mask',
  '.group-member-action-mask',
  '.group-transfer-owner-mask',
  '.friend-profile-popup',
  '.head-menu',
  '.conversation-context-menu',
  '.message-context-menu-mask',
  '.composer-emoji-popover',
  '.mention-panel',
  '.voice-composer-panel',
])

export const GENERIC_ESC_LAYER_SELECTOR = '[role="dialog"], [role="alertdialog"], [role="menu"]'

const PRIORITY_SELECTOR = ESC_PRIORITY_LAYER_SELECTORS.join(', ')

const isRendered = (element) => element.getClientRects().length > 0

export function hasAnyEscLayerOpen(doc = document) {
  if (doc.querySelector(PRIORITY_SELECTOR)) return true
  return [...doc.querySelectorAll(GENERIC_ESC_LAYER_SELECTOR)].some(isRendered)
}

// Whether a priority layer other than `element` (and not inside it, nor holding
// it) is open; without an element, whether any priority layer is open.
export function hasEscLayerAbove(element, doc = document) {
  const layers = [...doc.querySelectorAll(PRIORITY_SELECTOR)]
  if (!element) return layers.length > 0
  return layers.some((layer) => layer !== element && !element.contains(layer) && !layer.contains(element))
}

// Clicks the close button of the topmost marked layer under the viewport's centre.
export function closeTopmostMarkedLayer(doc = document) {
  const layers = [...doc.querySelectorAll('[data-esc-layer]')].filter(isRendered)
  if (layers.length === 0) return false
  const view = doc.defaultView
  const centre = doc.elementFromPoint?.((view?.innerWidth ?? 0) / 2, (view?.innerHeight ?? 0) / 2)
  if (!centre) return false
  for (let i = layers.length - 1; i >= 0; i--) {
    if (!layers[i].contains(centre)) continue
    const close = layers[i].querySelector('[data-esc-close]')
    if (!close || close.disabled === true) return false
    close.click()
    return true
  }
  return false
}

// The popup Escape rule: Escape closes the topmost marked layer, else (with no
// layer open and the predicate holding) the window. Returns the remover.
export function installEscFallback(predicate, { target = window, close = closeCurrentDesktopPopup } = {}) {
  const onKeyDown = (event) => {
    if (event.key !== 'Escape' || event.isComposing || event.repeat) return
    const layerWasOpen = hasAnyEscLayerOpen(target.document)
    setTimeout(() => {
      if (event.defaultPrevented) return
      if (closeTopmostMarkedLayer(target.document)) return
      if (layerWasOpen) return
      if (predicate()) close()
    }, 0)
  }
  target.addEventListener('keydown', onKeyDown)
  return () => target.removeEventListener('keydown', onKeyDown)
}
