/*
 * What every dialog, sheet and overlay does while open: Escape through useEscLayer,
 * taken only by the newest open frame; Tab and Shift+Tab kept inside the frame; and
 * on close, focus back on the element that had it when the frame opened. A frame that
 * holds the window (the lock screens) also makes the page under the root's layers inert
 * and brings back a focus that lands there anyway; the root's layers themselves (a
 * confirmation, the lost sign-in over a lock) keep theirs.
 */
import { createFocusTrap } from 'focus-trap'
import { nextTick, onBeforeUnmount, toValue, watch } from 'vue'
import { useEscLayer } from '../../composables/useEscLayer.js'

// Open frames, oldest first.
const openFrames = []

const ROOT_LAYERS = '[data-root-overlays]'
const inRootLayers = (node) => node instanceof Element && node.closest(ROOT_LAYERS) !== null
// Elements made inert, with the number of frames holding each: two locks may hold at once.
const inertHolds = new Map()

// Makes inert everything of the page beside `el`'s way up to the body, but the root's
// layers; answers the undoing.
function inertAround(el) {
  const held = []
  let node = el.closest(ROOT_LAYERS) ?? el
  for (; node.parentElement && node !== document.body; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling === node || sibling.matches(ROOT_LAYERS) || sibling.querySelector(ROOT_LAYERS)) continue
      const holds = inertHolds.get(sibling)
      // Inert by its own markup: not this frame's to undo.
      if (holds === undefined && sibling.inert) continue
      inertHolds.set(sibling, (holds ?? 0) + 1)
      sibling.inert = true
      held.push(sibling)
    }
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

export const isTopFrame = (frame) => openFrames.at(-1) === frame

export function useDialogFrame({ open, element, onEscape, escapable = () => true, exclusive = false, trap = () => true, holdsWindow = false }) {
  let focusTrap = null
  let letWindowGo = null
  let returnTo = null
  const frame = {
    pause: () => focusTrap?.pause(),
    resume: () => focusTrap?.unpause(),
  }

  const release = () => {
    const index = openFrames.indexOf(frame)
    if (index >= 0) openFrames.splice(index, 1)
    const wasTop = index >= 0 && index === openFrames.length
    letWindowGo?.()
    letWindowGo = null
    if (focusTrap) {
      focusTrap.deactivate()
      focusTrap = null
      // Returned here rather than by the trap, which would also select an input's text.
      if (returnTo?.isConnected) returnTo.focus({ preventScroll: true })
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
    const opener = document.activeElement
    await nextTick()
    const el = toValue(element)
    if (!el || !toValue(open)) return
    if (holdsWindow && !letWindowGo) {
      const stopFocus = keepFocusIn(el)
      const undoInert = inertAround(el)
      letWindowGo = () => (stopFocus(), undoInert())
    }
    if (focusTrap || !toValue(trap)) return
    returnTo = opener
    focusTrap = createFocusTrap(el, {
      // Focus a dialog gave itself while opening stays; else its control marked
      // `data-autofocus` takes it; otherwise the frame holds it.
      initialFocus: () => (el.contains(document.activeElement) ? document.activeElement : (el.querySelector('[data-autofocus]:not([disabled])') ?? el)),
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
