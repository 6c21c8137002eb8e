import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import SecurityConfirmOverlay from '../../SecurityConfirmOverlay/SecurityConfirmOverlay.vue'
import SecurityDialog from '../SecurityDialog.vue'

afterEach(unmountAll)

const $ = (selector) => document.body.querySelector(selector)
const press = (init = {}) => {
  const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true, ...init })
  window.dispatchEvent(event)
  return event
}

describe('SecurityDialog', () => {
  it.each([
    // state, close button, mask, Escape
    ['clean', {}, true, true, true],
    ['dirty', { dirty: true }, true, false, true],
    ['busy', { busy: true }, false, false, false],
    ['locked', { locked: true }, false, false, false],
  ])('%s: closes from the button %s, the mask %s, Escape %s', async (_, props, byButton, byMask, byEscape) => {
    const { events } = mount(SecurityDialog, { title: '注销账户', subtitle: '申请、审核与撤销', ...props })
    await nextTick()
    const card = $('[data-testid="security-dialog"]')
    expect(card.getAttribute('role')).toBe('dialog')
    expect(card.getAttribute('aria-label')).toBe('注销账户')
    expect($('[data-testid="security-dialog-close"]').disabled).toBe(!byButton)

    $('[data-testid="security-dialog-close"]').click()
    expect(events.length).toBe(byButton ? 1 : 0)
    events.length = 0
    $('[data-testid="security-dialog-mask"]').click()
    card.click()
    expect(events.length).toBe(byMask ? 1 : 0)
    events.length = 0
    const outside = vi.fn()
    window.addEventListener('keydown', outside)
    const escape = press()
    window.removeEventListener('keydown', outside)
    expect(escape.defaultPrevented).toBe(true)
    expect(outside).not.toHaveBeenCalled()
    expect(events.length).toBe(byEscape ? 1 : 0)
  })

  it('leaves Escape alone during text composition', async () => {
    const { events } = mount(SecurityDialog, { title: 't' })
    await nextTick()
    expect(press({ isComposing: true }).defaultPrevented).toBe(false)
    expect(events).toEqual([])
  })
})

describe('SecurityConfirmOverlay', () => {
  it('focuses its confirm button and cancels from the layer unless loading or without cancel', async () => {
    const { root, state, events } = mount(SecurityConfirmOverlay, { title: '提交注销申请', message: 'm', confirmText: '确认提交', danger: true })
    await nextTick()
    await nextTick()
    const ok = root.querySelector('[data-testid="security-confirm-ok"]')
    expect(document.activeElement).toBe(ok)
    expect(ok.classList.contains('is-danger')).toBe(true)
    root.querySelector('[data-testid="security-confirm"]').click()
    ok.click()
    expect(events).toEqual([['cancel'], ['confirm']])
    state.loading = true
    await nextTick()
    root.querySelector('[data-testid="security-confirm"]').click()
    expect(ok.disabled).toBe(true)
    state.loading = false
    state.showCancel = false
    await nextTick()
    root.querySelector('[data-testid="security-confirm"]').click()
    expect(root.querySelector('[data-testid="security-confirm-cancel"]')).toBeNull()
    expect(events).toEqual([['cancel'], ['confirm']])
  })
})
