/*
 * An overlay's hold on Escape, the same for every dialog. While `open` holds, Escape
 * calls `onEscape`, except during text composition and while `enabled()` is false, and
 * marks the key taken (default prevented). An exclusive layer takes the key in the
 * capture phase and keeps it from every later handler, the popup window's own Escape
 * rule included. The overlay binds `layerAttrs`
 * on its mask, so that the window's rule (app/escLayers.js) sees an open layer and
 * leaves the window alone.
 */
import { onBeforeUnmount, toValue, watch } from 'vue'
import { ESC_LAYER_ATTRS } from '../../app/escLayers.js'

export function useEscLayer(open, onEscape, { enabled = () => true, exclusive = false } = {}) {
  const onKeydown = (event) => {
    if (event.key !== 'Escape' || event.isComposing || !enabled()) return
    // A taken Escape is marked, so the window's fallback rule, which runs a turn later,
    // closes neither the window nor a layer that opened in the meantime or lies below.
    event.preventDefault()
    if (exclusive) event.stopImmediatePropagation()
    onEscape(event)
  }
  const options = { capture: exclusive }
  const stop = () => window.removeEventListener('keydown', onKeydown, options)
  // The key listener exists only while the layer is open.
  watch(
    () => toValue(open),
    (isOpen) => (isOpen ? window.addEventListener('keydown', onKeydown, options) : stop()),
    { immediate: true },
  )
  onBeforeUnmount(stop)
  return { layerAttrs: ESC_LAYER_ATTRS }
}
