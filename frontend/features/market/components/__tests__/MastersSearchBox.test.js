import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import MastersSearchBox from '../MastersSearchBox.vue'

afterEach(unmountAll)

describe('the market search history from the keyboard', () => {
  it('removes the highlighted entry with Delete and keeps a highlight in range', async () => {
    const { root, state, events } = mount(MastersSearchBox, { history: ['阿九', '小鹿', '老王'] })
    const input = root.querySelector('input')
    input.dispatchEvent(new FocusEvent('focus'))
    await nextTick()
    const press = async (key) => (input.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })), nextTick())
    await press('ArrowUp')
    await press('Delete')
    expect(events).toEqual([['remove', '老王']])
    state.history = ['阿九', '小鹿']
    await nextTick()
    expect(input.getAttribute('aria-activedescendant')).toBe('masters-history-1')
    // The pointer's remove button is no second control inside the option.
    expect([...root.querySelectorAll('[role="option"] button')].every((button) => button.getAttribute('aria-hidden') === 'true')).toBe(true)
  })
})
