import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { installEscFallback } from '../../../app/escLayers.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { useEscLayer } from '../useEscLayer.js'

// An overlay that renders while open and reports each Escape it took.
const Overlay = defineComponent({
  props: { open: Boolean, exclusive: Boolean, busy: Boolean },
  emits: ['escape'],
  setup(props, { emit }) {
    const { layerAttrs } = useEscLayer(
      () => props.open,
      () => emit('escape'),
      { exclusive: props.exclusive, enabled: () => !props.busy },
    )
    return () => (props.open ? h('div', { class: 'overlay', ...layerAttrs }) : null)
  },
})

const press = (init = {}) => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true, ...init }))

let removeFallback
afterEach(() => {
  removeFallback?.()
  unmountAll()
  vi.useRealTimers()
})

describe('useEscLayer', () => {
  it('hears Escape only while open, enabled and not composing', async () => {
    const { state, events } = mount(Overlay, { open: false })
    press()
    state.open = true
    await nextTick()
    press({ isComposing: true })
    press()
    state.busy = true
    await nextTick()
    press()
    state.busy = false
    state.open = false
    await nextTick()
    press()
    expect(events).toEqual([['escape']])
  })

  it.each([
    ['an exclusive layer keeps the key from the window', true],
    ['a plain layer counts as open, so the window stays', false],
  ])('in a popup window, %s', async (_, exclusive) => {
    vi.useFakeTimers()
    const closeWindow = vi.fn()
    removeFallback = installEscFallback(() => true, { close: closeWindow })
    const later = vi.fn()
    window.addEventListener('keydown', later)
    const { events } = mount(Overlay, { open: true, exclusive })
    await nextTick()
    press()
    window.removeEventListener('keydown', later)
    await vi.advanceTimersByTimeAsync(0)
    expect(events).toEqual([['escape']])
    expect(closeWindow).not.toHaveBeenCalled()
    expect(later).toHaveBeenCalledTimes(exclusive ? 0 : 1)
  })

  it('closes only itself: the window rule a turn later leaves a layer below, or one opened since, alone', async () => {
    vi.useFakeTimers()
    removeFallback = installEscFallback(() => true, { close: vi.fn() })
    const below = document.createElement('div')
    below.setAttribute('data-esc-layer', '')
    below.innerHTML = '<button data-esc-close>关闭</button>'
    below.getClientRects = () => [{ width: 10, height: 10 }]
    document.body.append(below)
    document.elementFromPoint = () => below.firstElementChild
    const closeBelow = vi.fn()
    below.firstElementChild.addEventListener('click', closeBelow)
    const { state, events } = mount(Overlay, { open: true })
    await nextTick()
    press()
    state.open = false
    await vi.advanceTimersByTimeAsync(0)
    expect(events).toEqual([['escape']])
    expect(closeBelow).not.toHaveBeenCalled()
    below.remove()
    delete document.elementFromPoint
  })

  it('stops listening when the layer unmounts open', async () => {
    const { events } = mount(Overlay, { open: true })
    await nextTick()
    unmountAll()
    press()
    expect(events).toEqual([])
  })
})
