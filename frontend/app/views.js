/*
 * The component each root view shows. The areas that build a view register it
 * here; a view nobody registered shows an empty window frame.
 */
import { markRaw } from 'vue'
import WindowFrame from './WindowFrame.vue'

const registered = new Map()

export function registerView(view, component) {
  registered.set(view, markRaw(component))
}

export const viewComponentFor = (view) => registered.get(view) ?? WindowFrame
