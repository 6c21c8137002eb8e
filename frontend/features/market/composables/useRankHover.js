// When the ranking popover shows: 120 ms after the pointer comes, at once on focus; it goes
// 180 ms after the pointer leaves, and at once on Escape, focus leaving or a choice.
import { onBeforeUnmount, ref } from 'vue'

export const RANK_HOVER_OPEN_MS = 120
export const RANK_HOVER_CLOSE_MS = 180

export function useRankHover({ schedule = setTimeout, unschedule = clearTimeout } = {}) {
  const open = ref(false)
  let timer = null

  const clear = () => {
    if (timer !== null) unschedule(timer)
    timer = null
  }
  const later = (ms, value) => {
    clear()
    if (open.value === value) return
    timer = schedule(() => {
      timer = null
      open.value = value
    }, ms)
  }
  const now = (value) => {
    clear()
    open.value = value
  }

  onBeforeUnmount(clear)
  return {
    open,
    pointerEnter: () => later(RANK_HOVER_OPEN_MS, true),
    pointerLeave: () => later(RANK_HOVER_CLOSE_MS, false),
    focusIn: () => now(true),
    // Focus moving to another element inside the card keeps it.
    focusOut: (event, root) => {
      if (root && event?.relatedTarget && root.contains(event.relatedTarget)) return
      now(false)
    },
    close: () => now(false),
  }
}
