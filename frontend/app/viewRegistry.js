/*
 * The areas' views and the main window's overlays, by name, as loaders
 * (`() => import(...)`) registered through features/index.js, so a window loads only
 * what it shows. Each loads once; a module that cannot be loaded is logged and resolves
 * to null, which the root turns into an empty window frame (or no overlay).
 */

const views = new Map()

function loadOnce(what, load) {
  let loading = null
  return () =>
    (loading ??= Promise.resolve()
      .then(load)
      .catch((error) => {
        console.error(`quillo: ${what} could not be loaded`, error)
        return null
      }))
}

export function registerView(view, load) {
  if (typeof load !== 'function') throw new TypeError(`view ${view}: a loader is required`)
  if (views.has(view)) throw new Error(`view ${view} is registered twice`)
  views.set(view, loadOnce(`view ${view}`, load))
}

// The view's one shared load, or null for a view nobody registered.
export const viewLoader = (view) => views.get(view) ?? null

// Loads a view's module ahead of showing it, so it paints at once; never rejects.
export const preloadView = async (view) => {
  await views.get(view)?.()
}

// ---- overlays of the main window ----

// Layers the areas lay over the main window's root view (dialogs and masks that belong
// to no single view), in the order they were registered: [{ name, load }].
const overlays = []
const overlayListeners = new Set()

export function registerOverlay(name, load) {
  if (typeof load !== 'function') throw new TypeError(`overlay ${name}: a loader is required`)
  if (overlays.some((overlay) => overlay.name === name)) throw new Error(`overlay ${name} is registered twice`)
  overlays.push(Object.freeze({ name, load: loadOnce(`overlay ${name}`, load) }))
  overlayListeners.forEach((listener) => listener())
}

export const registeredOverlayLoaders = () => [...overlays]

// Calls `listener` after each overlay registered later (areas that load after the root).
export function onOverlayRegistered(listener) {
  overlayListeners.add(listener)
  return () => overlayListeners.delete(listener)
}
