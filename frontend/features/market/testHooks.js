// A page the end-to-end harness marked before any script ran can mount a fresh market
// pane (the benchmark's cached first paint) and drop the first-page cache; a normal
// page exposes nothing.
import { createApp, h } from 'vue'
import { storage, userScopedKey } from '../../app/storage.js'
import { FIRST_PAGE_KEY, firstPageCache } from './marketCaches.js'
import MastersPane from './components/MastersPane.vue'

const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))

// Mounts a pane into a box of `width` x `height`, answers the time from mount to the
// frame that paints its first cards, then unmounts it.
async function mountFreshPane({ width = 1100, height = 760, timeoutMs = 10_000 } = {}) {
  const box = Object.assign(document.createElement('div'), { style: `position:fixed;left:0;top:0;width:${width}px;height:${height}px;z-index:9999` })
  document.body.append(box)
  const app = createApp({ render: () => h(MastersPane, { active: true }) })
  const start = performance.now()
  try {
    app.mount(box)
    while (!box.querySelector('[data-testid="provider-card"]')) {
      if (performance.now() - start > timeoutMs) throw new Error('no provider card shown')
      await frame()
    }
    await frame()
    return performance.now() - start
  } finally {
    app.unmount()
    box.remove()
  }
}

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloMarket = Object.freeze({
    mountFreshPane,
    dropFirstPage: () => storage.remove(userScopedKey(FIRST_PAGE_KEY)),
    cachedFirstPage: () => firstPageCache.read((row) => row),
  })
}
