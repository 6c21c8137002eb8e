import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import DialogCard from '../DialogCard.vue'

afterEach(unmountAll)

const $ = (selector) => document.body.querySelector(selector)
const press = (init = {}) => {
  const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true, ...init })
  window.dispatchEvent(event)
  return event
}
const base = { title: '注销账户', testid: 'card', closeTestid: 'card-close', 'data-testid': 'card-mask', exclusive: true }

describe('DialogCard', () => {
  it.each([
    // state, close button, mask, Escape
    ['clean', {}, true, true, true],
    ['dirty', { dirty: true }, true, false, true],
    ['busy', { busy: true }, false, false, false],
  ])('%s: closes from the button %s, the mask %s, Escape %s', async (_, props, byButton, byMask, byEscape) => {
    const { events } = mount(DialogCard, { ...base, subtitle: '申请、审核与撤销', ...props })
    await nextTick()
    const card = $('[data-testid="card"]')
    expect(card.getAttribute('role')).toBe('dialog')
    expect(card.getAttribute('aria-label')).toBe('注销账户')
    expect(card.querySelector('.dialog-card-subtitle').textContent).toBe('申请、审核与撤销')
    expect($('[data-testid="card-close"]').disabled).toBe(!byButton)

    $('[data-testid="card-close"]').click()
    expect(events).toEqual(byButton ? [['close', 'button']] : [])
    events.length = 0
    $('[data-testid="card-mask"]').click()
    card.click()
    expect(events).toEqual(byMask ? [['close', 'mask']] : [])
    events.length = 0
    const outside = vi.fn()
    window.addEventListener('keydown', outside)
    const escape = press()
    window.removeEventListener('keydown', outside)
    // Taken even while closing is refused, so nothing behind the dialog acts on it.
    expect(escape.defaultPrevented).toBe(true)
    expect(outside).not.toHaveBeenCalled()
    expect(events).toEqual(byEscape ? [['close', 'escape']] : [])
  })

  it('locked: shows no close button and ignores the mask and Escape', async () => {
    const { events } = mount(DialogCard, { ...base, locked: true })
    await nextTick()
    expect($('[data-testid="card-close"]')).toBeNull()
    $('[data-testid="card-mask"]').click()
    press()
    expect(events).toEqual([])
  })

  it('without a close button: Escape and the mask still close it', async () => {
    const { events } = mount(DialogCard, { ...base, showClose: false })
    await nextTick()
    expect($('.dialog-card-close')).toBeNull()
    $('[data-testid="card-mask"]').click()
    press()
    expect(events).toEqual([
      ['close', 'mask'],
      ['close', 'escape'],
    ])
  })

  it('a header in place of the title keeps the name and the close button', async () => {
    const onClose = vi.fn()
    mount({ render: () => h(DialogCard, { ...base, onClose }, { header: () => h('nav', { class: 'tabs' }, 'x') }) })
    await nextTick()
    expect($('.dialog-card-head .tabs')).not.toBeNull()
    expect($('.dialog-card-title')).toBeNull()
    expect($('[data-testid="card"]').getAttribute('aria-label')).toBe('注销账户')
    $('[data-testid="card-close"]').click()
    expect(onClose).toHaveBeenCalledWith('button')
  })

  it('must be answered: ignores only the mask', async () => {
    const { events } = mount(DialogCard, { ...base, maskCloses: false })
    await nextTick()
    $('[data-testid="card-mask"]').click()
    $('[data-testid="card-close"]').click()
    press()
    expect(events).toEqual([
      ['close', 'button'],
      ['close', 'escape'],
    ])
  })

  it('leaves Escape alone during text composition', async () => {
    const { events } = mount(DialogCard, { title: 't' })
    await nextTick()
    expect(press({ isComposing: true }).defaultPrevented).toBe(false)
    expect(events).toEqual([])
  })

  it("gives its card and body the caller's scope and draws the footer only when given", async () => {
    const Caller = defineComponent({
      __scopeId: 'data-v-caller',
      render: () =>
        h(
          DialogCard,
          { title: 't', cardClass: 'mine', bodyClass: 'mine-body' },
          { default: () => h('p', { class: 'inside' }, 'b'), footer: () => h('button', 'ok') },
        ),
    })
    mount(Caller)
    await nextTick()
    expect($('.mine').hasAttribute('data-v-caller')).toBe(true)
    expect($('.mine-body').hasAttribute('data-v-caller')).toBe(true)
    expect($('.mine-body .inside')).not.toBeNull()
    expect($('.dialog-card-foot button').textContent).toBe('ok')
    unmountAll()
    mount(defineComponent({ render: () => h(DialogCard, { title: 't' }, { default: () => 'b' }) }))
    await nextTick()
    expect($('.dialog-card-foot')).toBeNull()
  })
})
