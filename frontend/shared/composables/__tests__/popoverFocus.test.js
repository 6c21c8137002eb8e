import { afterEach, describe, expect, it } from 'vitest'
import { h, nextTick, withDirectives } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { vPopoverFocus } from '../popoverFocus.js'

afterEach(unmountAll)

const Popover = {
  props: { open: { type: Boolean, default: false }, takes: { type: Boolean, default: true } },
  setup: (props) => () =>
    props.open ? withDirectives(h('section', { id: 'card', role: 'dialog' }, [h('button', { id: 'inside' }, 'edit')]), [[vPopoverFocus, props.takes]]) : null,
}

describe('v-popover-focus', () => {
  it.each([
    // case, takes the focus, the focus when it closes, where the focus ends
    ['gives the focus back from inside the card', true, '#inside', 'opener'],
    ['gives it back when it was dropped on the body', true, 'body', 'opener'],
    ['leaves a focus the user moved elsewhere', true, '#elsewhere', 'elsewhere'],
    ['leaves the focus alone when embedded', false, null, 'opener'],
  ])('%s', async (_, takes, focusAtClose, endsOn) => {
    const opener = Object.assign(document.createElement('button'), { id: 'opener' })
    const elsewhere = Object.assign(document.createElement('button'), { id: 'elsewhere' })
    document.body.append(opener, elsewhere)
    opener.focus()
    const { state } = mount(Popover, { takes })
    state.open = true
    await nextTick()
    expect(document.activeElement.id).toBe(takes ? 'card' : 'opener')
    if (focusAtClose === 'body') document.activeElement.blur()
    else if (focusAtClose) document.querySelector(focusAtClose).focus()
    state.open = false
    await nextTick()
    expect(document.activeElement.id).toBe(endsOn)
    opener.remove()
    elsewhere.remove()
  })
})
