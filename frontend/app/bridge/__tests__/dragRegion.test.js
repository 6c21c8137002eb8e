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
  document
    .getElementById(id)
    .dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, detail: 1, clientX: 10, clientY: 10, ...init }))
const move = (x, y, buttons = 1) => window.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: x, clientY: y, buttons }))
const release = () => window.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }))
const settle = async () => {
  await Promise.resolve()
  await Promise.resolve()
}

describe('drag regions', () => {
  it.each([
    ['a marked element', 'bar', {}, 1, 0],
    ['an element marked with an empty value', 'empty', {}, 1, 0],
    ['a double press', 'bar', { detail: 2 }, 0, 1],
    ['a child of a marked element', 'child', {}, 0, 0],
    ['an element marked "false"', 'off', {}, 0, 0],
    ['the secondary button', 'bar', { button: 2 }, 0, 0],
  ])('%s, then moved', async (_, id, init, drags, toggles) => {
    const { startDragging, toggleMaximize } = setup()
    press(id, init)
    move(30, 10)
    await settle()
    expect(startDragging).toHaveBeenCalledTimes(drags)
    expect(toggleMaximize).toHaveBeenCalledTimes(toggles)
  })

  // A quick click stays a click: the window follows only a press that moves.
  it.each([
    ['a press released where it was', [], true, 0],
    ['a move shorter than the distance', [[12, 12]], false, 0],
    ['a move after the release', [[40, 40]], true, 0],
    [
      'a move without the button held, then with it',
      [
        [40, 40, 0],
        [60, 60],
      ],
      false,
      0,
    ],
    ['a move of the distance', [[13, 14]], false, 1],
    [
      'a long move, dragging once',
      [
        [40, 10],
        [80, 10],
      ],
      false,
      1,
    ],
  ])('%s', async (_, moves, releaseFirst, drags) => {
    const { startDragging } = setup()
    press('bar')
    if (releaseFirst) release()
    for (const [x, y, buttons] of moves) move(x, y, buttons)
    await settle()
    expect(startDragging).toHaveBeenCalledTimes(drags)
  })
})
