/*
 * The component each root view shows. The areas register their views through
 * features/index.js as loaders (`() => import(...)`), so a window loads only the view
 * it shows. A view nobody registered shows an empty window frame, and so does one
 * whose module cannot be loaded (the failure is logged).
 */
import { defineAsyncComponent, markRaw } from 'vue'
import WindowFrame from './WindowFrame.vue'

const registered = new Map()
const loaders = new Map()

export function registerView(view, load) {
  if (typeof load !== 'function') throw new TypeError(`view ${view}: a loader is required`)
  if (registered.has(view)) throw new Error(`view ${view} is registered twice`)
  // One load per view, shared by the component and preloadView.
  let loading = null
  const loader = () =>
    (loading ??= Promise.resolve()
      .then(load)
      .catch((error) => {
        console.error(`quillo: view ${view} could not be loaded`, error)
        return WindowFrame
      }))
  loaders.set(view, loader)
  registered.set(view, markRaw(defineAsyncComponent(loader)))
}

export const viewComponentFor = (view) => registered.get(view) ?? WindowFrame

// Loads a view's module ahead of showing it, so it paints at once; never rejects.
export const preloadView = async (view) => {
  await loaders.get(view)?.()
}

// ---- overlays of the main window ----

// Layers the areas lay over the main window's root view (dialogs and masks that belong
// to no single view), in the order they were registered; each receives the root's
// controls as its property `root`. Loaded when the main window mounts.
const overlays = []

export function registerOverlay(name, load) {
  if (typeof load !== 'function') throw new TypeError(`overlay ${name}: a loader is required`)
  if (overlays.some((overlay) => overlay.name === name)) throw new Error(`overlay ${name} is registered twice`)
  const loader = () =>
    Promise.resolve()
      .then(load)
      .catch((error) => {
        console.error(`quillo: overlay ${name} could not be loaded`, error)
        return { render: () => null }
      })
  overlays.push(Object.freeze({ name, component: markRaw(defineAsyncComponent(loader)) }))
}

export const registeredOverlays = () => [...overlays]
