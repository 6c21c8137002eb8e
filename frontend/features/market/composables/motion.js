// Animation time for the market's count-ups and growing podiums: `progress` runs from 0 to 1
// over `durationMs` after `delayMs`; with reduced motion it is 1 at once.
import { onBeforeUnmount, ref } from 'vue'
import { prefersReducedMotion } from '../../../app/ui/motion.js'

export function useTimeline({
  durationMs,
  delayMs = 0,
  reducedMotion = prefersReducedMotion,
  frame = globalThis.requestAnimationFrame,
  cancel = globalThis.cancelAnimationFrame,
  now = () => performance.now(),
}) {
  // Milliseconds since the start, or the end once done.
  const elapsed = ref(durationMs + delayMs)
  let handle = null
  let startedAt = 0

  function stop() {
    if (handle !== null) cancel?.(handle)
    handle = null
  }

  function tick() {
    elapsed.value = Math.min(now() - startedAt, durationMs + delayMs)
    handle = elapsed.value < durationMs + delayMs ? frame(tick) : null
  }

  function start() {
    stop()
    if (reducedMotion() || typeof frame !== 'function') {
      elapsed.value = durationMs + delayMs
      return
    }
    startedAt = now()
    elapsed.value = 0
    handle = frame(tick)
  }

  onBeforeUnmount(stop)
  return { elapsed, start, stop }
}
