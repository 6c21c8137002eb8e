import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { hasAnyEscLayerOpen } from '../../../../app/escLayers.js'
import { mount, unmountAll } from '../../../../test/mount.js'
import SmsCaptchaDialog from '../SmsCaptchaDialog.vue'

afterEach(unmountAll)

describe('SmsCaptchaDialog', () => {
  it('is a modal layer whose Escape cancels and goes no further', async () => {
    const { root, events } = mount(SmsCaptchaDialog, { initial: { enabled: true, id: 'c1', imageBase64: 'x' }, load: vi.fn(), submit: vi.fn() })
    await nextTick()
    const dialog = root.querySelector('[role="dialog"]')
    expect([dialog.getAttribute('aria-modal'), dialog.getAttribute('aria-label')]).toEqual(['true', '安全验证'])
    expect(hasAnyEscLayerOpen()).toBe(true)
    const later = vi.fn()
    window.addEventListener('keydown', later)
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))
    window.removeEventListener('keydown', later)
    expect(events).toEqual([['cancel']])
    expect(later).not.toHaveBeenCalled()
  })
})
