import { afterEach, describe, expect, it, vi } from 'vitest'
import { closeTopmostMarkedLayer, hasAnyEscLayerOpen, hasEscLayerAbove, installEscFallback } from '../escLayers.js'

// happy-dom lays nothing out: a rendered element is one with a client rectangle.
function rendered(element) {
  element.getClientRects = () => [{ width: 10, height: 10 }]
  return element
}

function layer(html) {
  const wrapper = document.createElement('div')
  wrapper.innerHTML = html
  const element = rendered(wrapper.firstElementChild)
  document.body.append(element)
  return element
}

let remove

afterEach(() => {
  remove?.()
  remove = undefined
  document.body.innerHTML = ''
  vi.useRealTimers()
})

function pressEscape(init = {}) {
  const event = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true, ...init })
  window.dispatchEvent(event)
  return event
}

describe('Escape in popup windows', () => {
  it('clicks the close button of a marked dialog and leaves the window open', async () => {
    vi.useFakeTimers()
    const confirm = layer('<div data-esc-layer><p>确认?</p><button data-esc-close>取消</button></div>')
    const clicked = vi.fn()
    confirm.querySelector('button').addEventListener('click', clicked)
    document.elementFromPoint = () => confirm.querySelector('p')
    const close = vi.fn()
    remove = installEscFallback(() => true, { close })
    pressEscape()
    await vi.advanceTimersByTimeAsync(0)
    expect(clicked).toHaveBeenCalledTimes(1)
    expect(close).not.toHaveBeenCalled()
  })

  it.each([
    ['nothing open and the predicate true', () => {}, {}, () => true, 1],
    ['the predicate false', () => {}, {}, () => false, 0],
    ['a rendered generic dialog open', () => layer('<div role="dialog"></div>'), {}, () => true, 0],
    ['a key repeat', () => {}, { repeat: true }, () => true, 0],
    ['text composition', () => {}, { isComposing: true }, () => true, 0],
  ])('with %s closes the window %s time(s)', async (_, setup, init, predicate, closes) => {
    vi.useFakeTimers()
    setup()
    const close = vi.fn()
    remove = installEscFallback(predicate, { close })
    pressEscape(init)
    await vi.advanceTimersByTimeAsync(0)
    expect(close).toHaveBeenCalledTimes(closes)
  })

  it('leaves the window open when a handler took the Escape', async () => {
    vi.useFakeTimers()
    const close = vi.fn()
    remove = installEscFallback(() => true, { close })
    const takeIt = (e) => e.preventDefault()
    window.addEventListener('keydown', takeIt)
    pressEscape()
    window.removeEventListener('keydown', takeIt)
    await vi.advanceTimersByTimeAsync(0)
    expect(close).not.toHaveBeenCalled()
  })
})

describe('layer queries', () => {
  it('counts priority layers whether or not they are rendered, generic ones only when rendered', () => {
    expect(hasAnyEscLayerOpen()).toBe(false)
    const hidden = document.createElement('div')
    hidden.setAttribute('role', 'menu')
    hidden.getClientRects = () => []
    document.body.append(hidden)
    expect(hasAnyEscLayerOpen()).toBe(false)
    const mask = document.createElement('div')
    mask.className = 'im-kicked-mask'
    document.body.append(mask)
    expect(hasAnyEscLayerOpen()).toBe(true)
  })

  it('tells whether a layer other than the given one is open', () => {
    const outer = layer('<div class="confirm-mask"><div aria-modal="true" class="inner"></div></div>')
    const inner = outer.querySelector('.inner')
    expect(hasEscLayerAbove(outer)).toBe(false)
    expect(hasEscLayerAbove(inner)).toBe(false)
    const other = layer('<div class="head-menu"></div>')
    expect(hasEscLayerAbove(outer)).toBe(true)
    expect(hasEscLayerAbove(other)).toBe(true)
    expect(hasEscLayerAbove(null)).toBe(true)
  })

  it('does not click a disabled close button', () => {
    const dialog = layer('<div data-esc-layer><button data-esc-close disabled>x</button></div>')
    document.elementFromPoint = () => dialog
    expect(closeTopmostMarkedLayer()).toBe(false)
  })

  it('closes the topmost layer that holds the centre of the window', () => {
    const below = layer('<div data-esc-layer><button data-esc-close>a</button><span class="centre"></span></div>')
    const above = layer('<div data-esc-layer><button data-esc-close>b</button></div>')
    const clicks = []
    below.querySelector('button').addEventListener('click', () => clicks.push('below'))
    above.querySelector('button').addEventListener('click', () => clicks.push('above'))
    document.elementFromPoint = () => below.querySelector('.centre')
    expect(closeTopmostMarkedLayer()).toBe(true)
    expect(clicks).toEqual(['below'])
  })
})
