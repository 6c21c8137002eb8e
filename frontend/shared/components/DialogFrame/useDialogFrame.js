/*
 * What every dialog, sheet and overlay does while open: Escape through useEscLayer,
 * taken only by the newest open frame; Tab and Shift+Tab kept inside the frame; the page
 * beside it inert, so assistive technology reads the frame alone (a sheet, which covers
 * part of the page, names what it covers); a focus dropped on the body while the frame's
 * content changes taken back in; and on close, focus back on the element that had it when
 * the frame opened (for an item of a menu that closed meanwhile, the menu's opener). A
 * frame that holds the window (the lock screens) also brings back a focus that lands
 * outside; the root's layers (a confirmation, the lost sign-in over a lock) and the live
 * regions (toasts, announcements) are never made inert.
 */
import { createFocusTrap } from 'focus-trap'
import { nextTick, onBeforeUnmount, toValue, watch } from 'vue'
import { clearAnnouncements } from '../../../app/ui/liveAnnouncer.js'
import { openerOf } from '../../composables/rovingFocus.js'
import { useEscLayer } from '../../composables/useEscLayer.js'

// Open frames, oldest first.
const openFrames = []

const ROOT_LAYERS = '[data-root-overlays]'
const LIVE_REGIONS = '[aria-live]'
const inRootLayers = (node) => node instanceof Element && node.closest(ROOT_LAYERS) !== null
// Elements made inert, with the number of frames holding each: two frames may hold one.
const inertHolds = new Map()

// Everything of the page beside `el`'s way up to the body, but the root's layers and the
// live regions; with `covers`, only the elements beside `el` that match it.
function besideFrame(el, covers) {
  if (covers) return [...el.parentElement.children].filter((sibling) => sibling !== el && sibling.matches(covers))
  const beside = []
  let node = el.closest(ROOT_LAYERS) ?? el
  for (; node.parentElement && node !== document.body; node = node.parentElement)
    for (const sibling of node.parentElement.children)
      if (sibling !== node && !sibling.matches(`${ROOT_LAYERS}, ${LIVE_REGIONS}`) && !sibling.querySelector(ROOT_LAYERS)) beside.push(sibling)
  return beside
}

// Makes `elements` inert; answers the undoing.
function makeInert(elements) {
  const held = []
  for (const sibling of elements) {
    const holds = inertHolds.get(sibling)
    // Inert by its own markup: not this frame's to undo.
    if (holds === undefined && sibling.inert) continue
    inertHolds.set(sibling, (holds ?? 0) + 1)
    sibling.inert = true
    held.push(sibling)
  }
  return () => {
    for (const sibling of held) {
      const holds = inertHolds.get(sibling) - 1
      if (holds > 0) inertHolds.set(sibling, holds)
      else {
        inertHolds.delete(sibling)
        sibling.inert = false
      }
    }
  }
}

// A focus that lands outside `el` and the root's layers goes back to where it last was
// inside, else to `el`; answers the removal.
function keepFocusIn(el) {
  let last = null
  const onFocusIn = (event) => {
    if (el.contains(event.target)) last = event.target
    else if (!inRootLayers(event.target)) (last?.isConnected && el.contains(last) ? last : el).focus({ preventScroll: true })
  }
  document.addEventListener('focusin', onFocusIn, true)
  return () => document.removeEventListener('focusin', onFocusIn, true)
}

// Where the focus goes in a frame: a control marked `data-autofocus`, else the frame.
const focusTarget = (el) => el.querySelector('[data-autofocus]:not([disabled])') ?? el

// A focused control the frame's content removes or hides (a sheet's view swapped, a step
// done) drops the focus on the body; it comes back into the frame while it is the newest.
function catchDroppedFocus(el, isTop) {
  const observer = new MutationObserver(() => {
    const active = document.activeElement
    if ((active === null || active === document.body) && isTop() && el.isConnected) focusTarget(el).focus({ preventScroll: true })
  })
  observer.observe(el, { subtree: true, childList: true, attributes: true, attributeFilter: ['style', 'class', 'hidden', 'disabled'] })
  return () => observer.disconnect()
}

export const isTopFrame = (frame) => openFrames.at(-1) === frame

export function useDialogFrame({ open, element, onEscape, escapable = () => true, exclusive = false, trap = () => true, holdsWindow = false, covers = '' }) {
  let focusTrap = null
  let letWindowGo = null
  let letPageGo = null
  let returnTo = null
  const frame = {
    pause: () => focusTrap?.pause(),
    resume: () => focusTrap?.unpause(),
    element: () => toValue(element),
  }

  const release = () => {
    const index = openFrames.indexOf(frame)
    if (index >= 0) openFrames.splice(index, 1)
    const wasTop = index >= 0 && index === openFrames.length
    letWindowGo?.()
    letWindowGo = null
    letPageGo?.()
    letPageGo = null
    focusTrap?.deactivate()
    focusTrap = null
    if (returnTo) {
      // Returned here rather than by the trap, which would also select an input's text.
      // An opener gone meanwhile leaves the focus to the frame below, if any.
      const below = openFrames.at(-1)?.element?.()
      const target = returnTo.isConnected && !returnTo.closest('[inert]') ? returnTo : below?.isConnected ? focusTarget(below) : null
      target?.focus({ preventScroll: true })
      returnTo = null
    }
    // The frame below was paused when this one opened.
    if (wasTop) openFrames.at(-1)?.resume()
  }

  const hold = async () => {
    if (!openFrames.includes(frame)) {
      // The frame below lets go now: a field of this one that focuses itself while
      // mounting would otherwise be pulled back into it before this frame's trap starts.
      openFrames.at(-1)?.pause()
      openFrames.push(frame)
    }
    const opener = openerOf(document.activeElement)
    await nextTick()
    const el = toValue(element)
    if (!el || !toValue(open)) return
    if (holdsWindow && !letWindowGo) {
      letWindowGo = keepFocusIn(el)
      clearAnnouncements()
    }
    const trapped = toValue(trap)
    if ((trapped || holdsWindow) && !letPageGo) {
      returnTo = opener
      const undoInert = makeInert(besideFrame(el, covers))
      const stopCatching = trapped ? catchDroppedFocus(el, () => isTopFrame(frame)) : () => {}
      letPageGo = () => (undoInert(), stopCatching())
    }
    if (focusTrap || !trapped) return
    focusTrap = createFocusTrap(el, {
      // Focus a dialog gave itself while opening stays; else its control marked
      // `data-autofocus` takes it; otherwise the frame holds it.
      initialFocus: () => (el.contains(document.activeElement) ? document.activeElement : focusTarget(el)),
      fallbackFocus: el,
      escapeDeactivates: false,
      clickOutsideDeactivates: false,
      // Toasts and menus outside the frame still take clicks.
      allowOutsideClick: true,
      returnFocusOnDeactivate: false,
      // A mask inside a scrolled pane must not scroll it.
      preventScroll: true,
    })
    focusTrap.activate()
  }

  watch(
    () => Boolean(toValue(open)),
    (isOpen) => (isOpen ? hold() : release()),
    { immediate: true },
  )
  onBeforeUnmount(release)

  return useEscLayer(
    open,
    (event) => {
      if (isTopFrame(frame)) onEscape(event)
    },
    { enabled: () => isTopFrame(frame) && escapable(), exclusive },
  )
}
