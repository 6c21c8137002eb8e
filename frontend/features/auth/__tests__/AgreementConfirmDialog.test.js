import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import AgreementConfirmDialog from '../components/AgreementConfirmDialog.vue'
import { CONFIRM_ENTER_GUARD_MS } from '../composables/useLoginView.js'

afterEach(() => {
  unmountAll()
  vi.restoreAllMocks()
})

const $ = (id) => document.querySelector(`[data-testid="${id}"]`)

// The dialog opened `age` ms ago, with the focus on `focus` (a test id, or the card).
async function opened({ focus = 'agreement-accept', age = CONFIRM_ENTER_GUARD_MS + 10 } = {}) {
  const openedAt = Date.now()
  const clock = vi.spyOn(Date, 'now').mockReturnValue(openedAt)
  const view = mount(AgreementConfirmDialog)
  await nextTick()
  await nextTick()
  const target = focus ? $(focus) : document.querySelector('[role="alertdialog"]')
  target.focus()
  clock.mockReturnValue(openedAt + age)
  return { view, target }
}

const press = (target, init) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
  target.dispatchEvent(event)
  return event
}

describe('AgreementConfirmDialog keys', () => {
  it('gives the agree button the focus when it opens', async () => {
    mount(AgreementConfirmDialog)
    await nextTick()
    await nextTick()
    expect(document.activeElement?.dataset.testid).toBe('agreement-accept')
  })

  // [what, focus, key init, age, expected events]
  const cases = [
    ['Enter on 同意并继续 accepts', 'agreement-accept', { key: 'Enter' }, undefined, [['accept']]],
    ['Enter on 拒绝 refuses', 'agreement-reject', { key: 'Enter' }, undefined, [['reject']]],
    ['Enter elsewhere in the dialog does nothing', null, { key: 'Enter' }, undefined, []],
    ['Escape refuses, whatever has the focus', 'agreement-accept', { key: 'Escape' }, undefined, [['reject']]],
    ['the Enter that opened it, still held, does nothing', 'agreement-accept', { key: 'Enter' }, 0, []],
    ['a repeated Enter does nothing', 'agreement-accept', { key: 'Enter', repeat: true }, undefined, []],
    ['Enter while composing text does nothing', 'agreement-accept', { key: 'Enter', isComposing: true }, undefined, []],
    ['a letter never accepts', 'agreement-accept', { key: 'a' }, undefined, []],
    ['Space on 拒绝 is left to the button, which does not accept', 'agreement-reject', { key: ' ' }, undefined, []],
  ]
  it.each(cases)('%s', async (_, focus, init, age, expected) => {
    const { view, target } = await opened({ focus, age })
    const event = press(target, init)
    await nextTick()
    expect(view.events).toEqual(expected)
    // No Enter reaches the field behind the dialog or the button's own activation.
    if (init.key === 'Enter') expect(event.defaultPrevented).toBe(true)
  })
})
