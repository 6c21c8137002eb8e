import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { DARK_THEME, DEFAULT_LIGHT_THEME, GREEN_LIGHT_THEME } from '../../../../app/ui/themes.js'
import { applyUiSettingsToDom } from '../../../../app/ui/uiSettings.js'
import { mount as mountComponent, unmountAll } from '../../../../test/mount.js'
import FundPasswordDialog from '../FundPasswordDialog.vue'

let root

function mount(component, props) {
  const mounted = mountComponent(component, props)
  root = mounted.root
  return mounted
}

const press = (key, init = {}) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }))
const button = (text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text)

afterEach(unmountAll)

describe('FundPasswordDialog', () => {
  async function openDialog() {
    const mounted = mount(FundPasswordDialog, { open: true, title: '确认支付', subtitle: '订单', details: [{ label: '金额', value: '¥12.00' }] })
    await nextTick()
    await nextTick()
    return { ...mounted, field: root.querySelector('input') }
  }
  const type = (field, value) => {
    field.value = value
    field.dispatchEvent(new Event('input'))
  }

  it('keeps digits only, at most six, and submits them', async () => {
    const { field, events } = await openDialog()
    expect(document.activeElement).toBe(field)
    expect(root.querySelector('dt').textContent).toBe('金额')
    type(field, '12a3')
    expect(field.value).toBe('123')
    expect(button('确认支付').disabled).toBe(true)
    type(field, '1234567')
    expect(field.value).toBe('123456')
    await nextTick()
    expect(button('确认支付').disabled).toBe(false)
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await nextTick()
    // Submitted digits do not stay in the field.
    expect(field.value).toBe('')
    expect(button('确认支付').disabled).toBe(true)
    type(field, '654321')
    await nextTick()
    button('确认支付').click()
    await nextTick()
    expect(field.value).toBe('')
    expect(events).toEqual([
      ['submit', '123456'],
      ['submit', '654321'],
    ])
  })

  it('cancels from its button, the backdrop and Escape, which goes no further', async () => {
    const { events } = await openDialog()
    const later = vi.fn()
    window.addEventListener('keydown', later)
    button('取消').click()
    root.querySelector('.fund-password-backdrop').click()
    press('Escape', { isComposing: true })
    press('Escape')
    window.removeEventListener('keydown', later)
    expect(events).toEqual([['cancel'], ['cancel'], ['cancel']])
    expect(later).toHaveBeenCalledTimes(1) // only the composing one went on
  })

  it('starts empty every time it opens', async () => {
    const { state, field } = await openDialog()
    type(field, '999')
    state.open = false
    await nextTick()
    state.open = true
    await nextTick()
    await nextTick()
    expect(root.querySelector('input').value).toBe('')
  })
})

describe('FundPasswordDialog colours', () => {
  it.each([
    ['dark', { themeMode: 'dark' }, DARK_THEME],
    ['green', { themeMode: 'light', lightThemeId: 'green' }, GREEN_LIGHT_THEME],
    ['default light', { themeMode: 'light' }, DEFAULT_LIGHT_THEME],
  ])('come from the %s theme', async (_, settings, palette) => {
    applyUiSettingsToDom(settings)
    mount(FundPasswordDialog, { open: true, title: 't' })
    await nextTick()
    const style = (selector) => getComputedStyle(root.querySelector(selector))
    expect([style('.fund-password-card').backgroundColor, style('.fund-password-card').color, style('.fund-password-submit').backgroundColor]).toEqual([
      palette['--theme-surface-bg'],
      palette['--theme-text-primary'],
      palette['--theme-primary'],
    ])
    document.documentElement.removeAttribute('style')
  })
})
