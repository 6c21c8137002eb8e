/*
 * What every dialog, sheet and overlay does while open: Escape through useEscLayer,
 * taken only by the newest open frame; Tab and Shift+Tab kept inside the frame; and
 * on close, focus back on the element that had it when the frame opened.
 */
import { createFocusTrap } from 'focus-trap'
import { nextTick, onBeforeUnmount, toValue, watch } from 'vue'
import { useEscLayer } from '../../composables/useEscLayer.js'

// Open frames, oldest first.
const openFrames = []

export const isTopFrame = (frame) => openFrames.at(-1) === frame

export function useDialogFrame({ open, element, onEscape, escapable = () => true, exclusive = false, trap = () => true }) {
  let focusTrap = null
  let returnTo = null
  const frame = {
    pause: () => focusTrap?.pause(),
    resume: () => focusTrap?.unpause(),
  }

  const release = () => {
    const index = openFrames.indexOf(frame)
    if (index >= 0) openFrames.splice(index, 1)
    const wasTop = index >= 0 && index === openFrames.length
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
    if (!el || focusTrap || !toValue(open) || !toValue(trap)) return
    returnTo = opener
    focusTrap = createFocusTrap(el, {
      // Focus a dialog gave itself while opening stays; otherwise the frame holds it.
      initialFocus: () => (el.contains(document.activeElement) ? document.activeElement : el),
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
