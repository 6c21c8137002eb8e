/*
 * Lazy media: `near` turns true once the element comes within 480 pixels of the viewport
 * (1 % of it visible) and, when `unloadable()` holds, false again past 2400 pixels, so a
 * long history keeps only the pictures around the reader decoded.
 */
import { onBeforeUnmount, onMounted, ref } from 'vue'

export const LOAD_MARGIN_PX = 480
export const UNLOAD_MARGIN_PX = 2400

export function useNearViewport(target, { always = () => false, unloadable = () => true } = {}) {
  const near = ref(always())
  const observers = []

  onMounted(() => {
    if (always() || typeof IntersectionObserver !== 'function' || !target.value) {
      near.value = true
      return
    }
    const load = new IntersectionObserver((entries) => entries.some((entry) => entry.isIntersecting) && (near.value = true), {
      rootMargin: `${LOAD_MARGIN_PX}px 0px`,
      threshold: 0.01,
    })
    const unload = new IntersectionObserver(
      (entries) => {
        if (entries.every((entry) => !entry.isIntersecting) && unloadable() && !always()) near.value = false
      },
      { rootMargin: `${UNLOAD_MARGIN_PX}px 0px` },
    )
    load.observe(target.value)
    unload.observe(target.value)
    observers.push(load, unload)
  })
  onBeforeUnmount(() => observers.forEach((observer) => observer.disconnect()))
  return near
}
