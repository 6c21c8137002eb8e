import { afterEach, describe, expect, it } from 'vitest'
import { h, nextTick, ref, withDirectives } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { moveFocusByKey, rovingIndex, vRovingFocus } from '../rovingFocus.js'

afterEach(() => {
  unmountAll()
  document.body.replaceChildren()
})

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

describe('a menu with v-roving-focus', () => {
  // An opener button, the menu it toggles (Tab closes it) and a field outside it.
  function menuPage() {
    const open = ref(false)
    const close = () => (open.value = false)
    const Page = {
      render: () =>
        h('div', [
          h('button', { id: 'opener', onClick: () => (open.value = true) }, '更多'),
          h('input', { id: 'field' }),
          open.value
            ? withDirectives(
                h('ul', { role: 'menu' }, [
                  h('li', { role: 'none' }, [h('button', { role: 'menuitem', id: 'first', disabled: true }, '置顶')]),
                  h('li', { role: 'none' }, [h('button', { role: 'menuitem', id: 'second' }, '清空')]),
                  h('li', { role: 'none' }, [h('button', { role: 'menuitem', id: 'third' }, '删除')]),
                ]),
                [[vRovingFocus, close]],
              )
            : null,
        ]),
    }
    mount(Page)
    return { open, byId: (id) => document.getElementById(id) }
  }
  const press = (key) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }))

  // [how it closes, where the focus is before, where it ends]
  it.each([
    ['closed with the focus on an item', null, 'opener'],
    ['closed by Tab', 'Tab', 'opener'],
    ['closed after an item moved the focus on', 'field', 'field'],
  ])('%s', async (_, before, expected) => {
    const { open, byId } = menuPage()
    byId('opener').focus()
    byId('opener').click()
    await nextTick()
    // In on the first enabled item; the arrows wrap past the disabled one.
    expect(document.activeElement.id).toBe('second')
    press('ArrowDown')
    press('ArrowDown')
    expect(document.activeElement.id).toBe('second')
    if (before === 'Tab') press('Tab')
    else {
      if (before) byId(before).focus()
      open.value = false
    }
    await nextTick()
    expect(byId('second')).toBeNull()
    expect(document.activeElement.id).toBe(expected)
  })
})

describe('a radio group and a tab list with v-roving-focus', () => {
  // Chips as the order sheet's zones and the desk's tabs render them: the state lives in
  // the page, a click chooses, the widget only carries the keys.
  function widget(role) {
    const item = role === 'radiogroup' ? 'radio' : 'tab'
    const state = role === 'radiogroup' ? 'aria-checked' : 'aria-selected'
    const chosen = ref('b')
    const Page = {
      render: () =>
        withDirectives(
          h(
            'div',
            { role },
            ['a', 'b', 'c', 'd'].map((id) =>
              h('button', { id, role: item, [state]: String(chosen.value === id), disabled: id === 'c', onClick: () => (chosen.value = id) }, id),
            ),
          ),
          [[vRovingFocus]],
        ),
    }
    mount(Page)
    return { chosen, items: () => [...document.querySelectorAll(`[role="${item}"]`)] }
  }
  const press = (key) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }))

  // [widget, keys pressed from the chosen 'b', focused and chosen after]
  it.each([
    ['radiogroup', ['ArrowDown'], 'd'],
    ['radiogroup', ['ArrowRight', 'ArrowRight'], 'a'],
    ['radiogroup', ['ArrowUp'], 'a'],
    ['radiogroup', ['ArrowLeft', 'ArrowLeft'], 'd'],
    ['radiogroup', ['End'], 'd'],
    ['radiogroup', ['Home'], 'a'],
    ['tablist', ['ArrowRight'], 'd'],
    ['tablist', ['ArrowLeft', 'ArrowLeft'], 'd'],
    ['tablist', ['ArrowDown'], 'b'],
    ['tablist', ['End', 'Home'], 'a'],
  ])('%s: %j from b moves to and chooses %s, the one Tab stop', async (role, keys, expected) => {
    const { chosen, items } = widget(role)
    await nextTick()
    expect(items().map((item) => item.tabIndex)).toEqual([-1, 0, -1, -1])
    document.getElementById('b').focus()
    for (const key of keys) {
      press(key)
      await nextTick()
    }
    expect([document.activeElement.id, chosen.value]).toEqual([expected, expected])
    expect(
      items()
        .filter((item) => item.tabIndex === 0)
        .map((item) => item.id),
    ).toEqual([expected])
  })
})
