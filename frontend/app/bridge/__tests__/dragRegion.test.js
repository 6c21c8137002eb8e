import { afterEach, describe, expect, it, vi } from 'vitest'
import { installDragRegions } from '../dragRegion.js'

let remove

afterEach(() => {
  remove?.()
  document.body.innerHTML = ''
})

function setup() {
  document.body.innerHTML = `
    <header id="bar" data-quillo-drag-region><span id="child">标题</span></header>
    <div id="off" data-quillo-drag-region="false"></div>
    <div id="empty" data-quillo-drag-region=""></div>`
  const startDragging = vi.fn()
  const toggleMaximize = vi.fn()
  remove = installDragRegions(window, { startDragging, toggleMaximize })
  return { startDragging, toggleMaximize }
}

const press = (id, init = {}) =>
  document.getElementById(id).dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, detail: 1, ...init }))

describe('drag regions', () => {
  it.each([
    ['a marked element', 'bar', {}, 1, 0],
    ['an element marked with an empty value', 'empty', {}, 1, 0],
    ['a double press', 'bar', { detail: 2 }, 0, 1],
    ['a child of a marked element', 'child', {}, 0, 0],
    ['an element marked "false"', 'off', {}, 0, 0],
    ['the secondary button', 'bar', { button: 2 }, 0, 0],
  ])('%s', async (_, id, init, drags, toggles) => {
    const { startDragging, toggleMaximize } = setup()
    press(id, init)
    await Promise.resolve()
    await Promise.resolve()
    expect(startDragging).toHaveBeenCalledTimes(drags)
    expect(toggleMaximize).toHaveBeenCalledTimes(toggles)
  })
})
