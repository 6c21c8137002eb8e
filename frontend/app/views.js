/*
 * The component each root view of a window drawn with Vue shows, from the loaders the
 * areas registered (viewRegistry.js). A view nobody registered shows an empty window
 * frame, and so does one whose module cannot be loaded.
 */
import { defineAsyncComponent, markRaw, shallowReactive } from 'vue'
import { onOverlayRegistered, registeredOverlayLoaders, viewLoader } from './viewRegistry.js'
import ViewLoading from './ViewLoading.vue'
import WindowFrame from './WindowFrame.vue'

const components = new Map()

export function viewComponentFor(view) {
  const load = viewLoader(view)
  if (!load) return WindowFrame
  if (!components.has(view)) {
    components.set(view, markRaw(defineAsyncComponent({ loader: async () => (await load()) ?? WindowFrame, loadingComponent: ViewLoading, delay: 0 })))
  }
  return components.get(view)
}

const NO_OVERLAY = { render: () => null }
const overlayComponents = new WeakMap()

function overlayComponent(overlay) {
  if (!overlayComponents.has(overlay)) overlayComponents.set(overlay, markRaw(defineAsyncComponent(async () => (await overlay.load()) ?? NO_OVERLAY)))
  return overlayComponents.get(overlay)
}

// The overlays' components in their order, each receiving the root's controls as its
// property `root`; loaded when the main window mounts, or when their area comes later.
// One reactive list, which grows with overlays registered after the root mounted.
let shown = null

export function registeredOverlays() {
  if (shown) return shown
  const current = () => registeredOverlayLoaders().map((overlay) => Object.freeze({ name: overlay.name, component: overlayComponent(overlay) }))
  shown = shallowReactive(current())
  onOverlayRegistered(() => shown.splice(0, shown.length, ...current()))
  return shown
}
