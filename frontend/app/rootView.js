/*
 * The root view of a window drawn with Vue: the component that shows it and the view's
 * frame class; once mounted, what every root does with its view (windowRoot.js).
 */
import { computed, onBeforeUnmount, onMounted, ref } from 'vue'
import { viewComponentFor } from './views.js'
import { rootShellClass, startRootView } from './windowRoot.js'
import { initialViewOfKind } from './windows/kinds.js'

export function useRootView(kind) {
  const view = ref(initialViewOfKind(kind))
  const viewComponent = computed(() => viewComponentFor(view.value))
  const shellClass = computed(() => rootShellClass(view.value))
  let stopRootView = null

  onMounted(() => (stopRootView = startRootView(kind, view.value)))
  onBeforeUnmount(() => stopRootView?.())

  return { view, viewComponent, shellClass }
}
