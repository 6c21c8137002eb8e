/*
 * The groups of a long list (a page of cards each) that are far off screen are unmounted,
 * each standing at the height it had, so the nodes held, the garbage and each frame's
 * work stay flat however far the list is paged. A group is far once it is more than
 * `marginPx` outside the scroller `root`, and is drawn again as it comes back within
 * that margin, well before it shows.
 *
 * Each group's element takes `v-far-group="key"`; `isFar(key)` says its content is left
 * out and `farStyle(key)` keeps its height meanwhile. A group hidden with its list
 * (display: none, no height) is never counted far. Without IntersectionObserver every
 * group stays drawn.
 */
import { getCurrentScope, onScopeDispose, shallowReactive } from 'vue'

export const FAR_MARGIN_PX = 2400

export function useFarGroups(root, { marginPx = FAR_MARGIN_PX } = {}) {
  // key -> the height in pixels of a group left out.
  const heights = shallowReactive(new Map())
  const keys = new WeakMap()
  let observer = null

  function onEntries(entries) {
    for (const entry of entries) {
      const key = keys.get(entry.target)
      if (key === undefined) continue
      const height = entry.boundingClientRect.height
      if (entry.isIntersecting) heights.delete(key)
      else if (height > 0 && !heights.has(key)) heights.set(key, height)
    }
  }

  function observe(element) {
    if (typeof IntersectionObserver !== 'function' || !root.value) return
    // A scroller drawn anew (the list left and shown again) brings its groups anew.
    if (observer && observer.root !== root.value) observer.disconnect()
    if (observer?.root !== root.value) observer = new IntersectionObserver(onEntries, { root: root.value, rootMargin: `${marginPx}px 0px` })
    observer.observe(element)
  }

  const vFarGroup = {
    mounted(element, { value }) {
      keys.set(element, value)
      observe(element)
    },
    updated(element, { value }) {
      keys.set(element, value)
    },
    unmounted(element) {
      observer?.unobserve(element)
      heights.delete(keys.get(element))
      keys.delete(element)
    },
  }

  if (getCurrentScope())
    onScopeDispose(() => {
      observer?.disconnect()
      observer = null
    })

  const isFar = (key) => heights.has(key)
  const farStyle = (key) => (heights.has(key) ? { height: `${heights.get(key)}px` } : null)
  return { vFarGroup, isFar, farStyle }
}
