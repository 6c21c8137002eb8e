/*
 * A page the end-to-end harness marked before any script ran can mount the "星秀" feed over
 * the page at a given size, until the community pane hosts it. A normal page exposes
 * nothing.
 */
import { createApp, h, ref } from 'vue'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  let mounted = null
  window.__quilloStarShow = Object.freeze({
    async mount({ width = 900, height = 640 } = {}) {
      mounted?.unmount()
      const { default: StarShowFeed } = await import('./StarShowFeed.vue')
      const host = document.createElement('div')
      host.setAttribute('data-testid', 'star-show-test-host')
      host.style.cssText = `position:fixed;left:0;top:0;width:${width}px;height:${height}px;z-index:var(--layer-test-mount)`
      document.body.append(host)
      const active = ref(true)
      const app = createApp({ render: () => h(StarShowFeed, { active: active.value }) })
      app.mount(host)
      mounted = {
        active,
        unmount() {
          app.unmount()
          host.remove()
          mounted = null
        },
      }
    },
    setActive: (value) => mounted && (mounted.active.value = Boolean(value)),
    unmount: () => mounted?.unmount(),
  })
}
