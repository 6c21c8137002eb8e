import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { DARK_THEME, DEFAULT_LIGHT_THEME, GREEN_LIGHT_THEME } from '../../../../app/ui/themes.js'
import { applyUiSettingsToDom } from '../../../../app/ui/uiSettings.js'
import { mount as mountComponent, unmountAll } from '../../../../test/mount.js'
import ConfirmDialog from '../ConfirmDialog.vue'

let root

function mount(component, props) {
  const mounted = mountComponent(component, props)
  root = mounted.root
  return mounted
}

const press = (key, init = {}) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }))
const button = (text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text)

afterEach(unmountAll)

describe('ConfirmDialog', () => {
  it('shows while open and emits close from the close button, cancel and backdrop, confirm from confirm', async () => {
    const { state, events } = mount(ConfirmDialog, { open: false, title: '删除', message: '确定删除吗？', confirmText: '删除' })
    expect(root.querySelector('.danger-confirm-card')).toBeNull()
    state.open = true
    await nextTick()
    expect(root.querySelector('.dialog-card-title').textContent).toBe('删除')
    expect(button('取消')).toBeTruthy()
    expect(button('删除').classList.contains('is-danger')).toBe(true)
    root.querySelector('[aria-label="关闭"]').click()
    button('取消').click()
    root.querySelector('.danger-confirm-backdrop').click()
    button('删除').click()
    expect(events).toEqual([['close'], ['close'], ['close'], ['confirm']])
  })

  it.each([
    ['danger', '取消'],
    ['primary', '确定'],
  ])('opens with the focus on its %s default, and gives it back to the opener on close', async (tone, focused) => {
    const opener = document.createElement('button')
    document.body.append(opener)
    opener.focus()
    const { state } = mount(ConfirmDialog, { open: false, title: 't', message: 'm', confirmText: '确定', tone })
    state.open = true
    // The frame takes the focus once it is drawn, after the trap's own deferral.
    for (let i = 0; i < 2; i++) {
      await nextTick()
      await new Promise((resolve) => setTimeout(resolve, 0))
    }
    expect(document.activeElement?.textContent.trim()).toBe(focused)
    state.open = false
    await nextTick()
    expect(document.activeElement).toBe(opener)
    opener.remove()
  })

  it('cannot be closed while loading; ignores Escape while composing and when closed', async () => {
    const { state, events } = mount(ConfirmDialog, { open: true, title: 't', message: 'm', confirmText: '确定', tone: 'primary', loading: true })
    await nextTick()
    expect(button('处理中...').disabled).toBe(true)
    expect(button('处理中...').classList.contains('is-primary')).toBe(true)
    expect(button('取消').disabled).toBe(true)
    press('Escape')
    root.querySelector('.danger-confirm-backdrop').click()
    expect(events).toEqual([])
    state.loading = false
    await nextTick()
    press('Escape', { isComposing: true })
    press('Escape')
    root.querySelector('.danger-confirm-backdrop').click()
    expect(events).toEqual([['close'], ['close']])
    state.open = false
    await nextTick()
    press('Escape')
    expect(events).toHaveLength(2)
  })

  it('keeps the action from a disabled confirmation and the mask from a dirty one', async () => {
    const { state, events } = mount(ConfirmDialog, { open: true, title: 't', confirmText: '确定', confirmDisabled: true, dirty: true })
    await nextTick()
    expect(root.querySelector('.danger-confirm-message')).toBeNull()
    expect(button('确定').disabled).toBe(true)
    root.querySelector('.danger-confirm-backdrop').click()
    state.confirmDisabled = false
    await nextTick()
    button('确定').click()
    expect(events).toEqual([['confirm']])
  })
})

describe('ConfirmDialog colours', () => {
  it.each([
    ['dark', { themeMode: 'dark' }, DARK_THEME],
    ['green', { themeMode: 'light', lightThemeId: 'green' }, GREEN_LIGHT_THEME],
    ['default light', { themeMode: 'light' }, DEFAULT_LIGHT_THEME],
  ])('come from the %s theme', async (_, settings, palette) => {
    applyUiSettingsToDom(settings)
    mount(ConfirmDialog, { open: true, title: 't', message: 'm', tone: 'primary' })
    await nextTick()
    const style = (selector) => getComputedStyle(root.querySelector(selector))
    expect([style('.danger-confirm-card').backgroundColor, style('.danger-confirm-card').color, style('.danger-confirm-ok').backgroundColor]).toEqual([
      palette['--theme-surface-bg'],
      palette['--theme-text-primary'],
      palette['--theme-primary'],
    ])
    document.documentElement.removeAttribute('style')
  })
})

describe('ConfirmDialog without a way out', () => {
  it('holds the window: no cancel or close button, the mask and Escape do nothing', async () => {
    const { events } = mount(ConfirmDialog, { open: true, title: '手机号已修改', message: 'm', confirmText: '重新登录', showCancel: false })
    await nextTick()
    expect(button('取消')).toBeUndefined()
    expect(root.querySelector('[aria-label="关闭"]')).toBeNull()
    root.querySelector('.danger-confirm-backdrop').click()
    press('Escape')
    button('重新登录').click()
    expect(events).toEqual([['confirm']])
  })
})
