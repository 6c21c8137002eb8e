import { afterEach, describe, expect, it } from 'vitest'
import { moveFocusByKey, rovingIndex } from '../rovingFocus.js'

afterEach(() => document.body.replaceChildren())

describe('rovingIndex', () => {
  // [key, from, count, options, expected]
  it.each([
    ['ArrowDown', 0, 3, {}, 1],
    ['ArrowDown', 2, 3, {}, 0],
    ['ArrowUp', 0, 3, {}, 2],
    ['ArrowUp', 0, 3, { wrap: false }, 0],
    ['ArrowDown', 2, 3, { wrap: false }, 2],
    ['ArrowRight', 0, 3, {}, -1],
    ['ArrowRight', 1, 3, { orientation: 'horizontal' }, 2],
    ['ArrowDown', 1, 3, { orientation: 'horizontal' }, -1],
    ['ArrowLeft', 1, 3, { orientation: 'both' }, 0],
    ['Home', 2, 3, {}, 0],
    ['End', 0, 3, {}, 2],
    ['ArrowDown', -1, 3, {}, 0],
    ['ArrowUp', -1, 3, {}, 2],
    ['ArrowDown', 0, 0, {}, -1],
    ['a', 0, 3, {}, -1],
  ])('%s from %i of %i %o -> %i', (key, from, count, options, expected) => {
    expect(rovingIndex(key, from, count, options)).toBe(expected)
  })
})

describe('moveFocusByKey', () => {
  function tabs() {
    const clicked = []
    const items = ['a', 'b', 'c'].map((id) => {
      const button = document.createElement('button')
      button.id = id
      button.addEventListener('click', () => clicked.push(id))
      document.body.append(button)
      return button
    })
    return { items, clicked }
  }

  it('skips disabled items, selects what it moves to when asked, and leaves modified keys alone', () => {
    const { items, clicked } = tabs()
    items[1].disabled = true
    items[0].focus()
    const event = new KeyboardEvent('keydown', { key: 'ArrowRight', cancelable: true })
    Object.defineProperty(event, 'target', { value: items[0] })
    expect(moveFocusByKey(event, items, { orientation: 'horizontal', activate: true })).toBe(true)
    expect([document.activeElement.id, clicked, event.defaultPrevented]).toEqual(['c', ['c'], true])

    const withCtrl = new KeyboardEvent('keydown', { key: 'ArrowRight', ctrlKey: true, cancelable: true })
    Object.defineProperty(withCtrl, 'target', { value: items[2] })
    expect(moveFocusByKey(withCtrl, items, { orientation: 'horizontal' })).toBe(false)
    expect(withCtrl.defaultPrevented).toBe(false)
  })
})
