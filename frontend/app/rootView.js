/*
 * What the root of every window does with its view: the component that shows it and the
 * view's frame class, and once mounted the stored interface settings, the document's
 * title and view attribute, and the Escape rule of the window's kind.
 */
import { computed, onBeforeUnmount, onMounted, ref } from 'vue'
import { installEscFallback } from './escLayers.js'
import { applyUiSettingsToDom, loadUiSettings } from './ui/uiSettings.js'
import { viewComponentFor } from './views.js'
import { applyViewToDocument, escapeClosesWindow, initialViewOfKind, viewFrame } from './windows/kinds.js'

export function useRootView(kind) {
  const view = ref(initialViewOfKind(kind))
  const viewComponent = computed(() => viewComponentFor(view.value))
  const shellClass = computed(() => (viewFrame(view.value).viewClass ? view.value : null))
  let removeEscFallback = null

  onMounted(() => {
    applyUiSettingsToDom(loadUiSettings())
    applyViewToDocument(view.value)
    removeEscFallback = installEscFallback(() => escapeClosesWindow(kind))
  })
  onBeforeUnmount(() => removeEscFallback?.())

  return { view, viewComponent, shellClass }
}
