import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import SecurityConfirmOverlay from '../SecurityConfirmOverlay.vue'

afterEach(unmountAll)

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
