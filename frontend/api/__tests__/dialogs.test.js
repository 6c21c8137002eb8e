import { afterEach, describe, expect, it, vi } from 'vitest'
import { createApp, h, nextTick, reactive } from 'vue'
import DangerConfirmDialog from '../components/DangerConfirmDialog.vue'
import FundPasswordDialog from '../components/FundPasswordDialog.vue'

let app
let root

function mount(component, props) {
  const state = reactive({ ...props })
  const events = []
  const listeners = Object.fromEntries(
    ['onClose', 'onConfirm', 'onSubmit', 'onCancel'].map((name) => [name, (...args) => events.push([name.slice(2).toLowerCase(), ...args])]),
  )
  root = document.createElement('div')
  document.body.append(root)
  app = createApp({ render: () => h(component, { ...state, ...listeners }) })
  app.mount(root)
  return { state, events }
}

const press = (key, init = {}) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }))
const button = (text) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text)

afterEach(() => {
  app?.unmount()
  root?.remove()
})

describe('DangerConfirmDialog', () => {
  it('shows while open and emits close from the close button, cancel and backdrop, confirm from confirm', async () => {
    const { state, events } = mount(DangerConfirmDialog, { open: false, title: '删除', message: '确定删除吗？', confirmText: '删除' })
    expect(root.querySelector('.danger-confirm-card')).toBeNull()
    state.open = true
    await nextTick()
    expect(root.querySelector('.danger-confirm-title').textContent).toBe('删除')
    expect(button('取消')).toBeTruthy()
    expect(button('删除').classList.contains('is-danger')).toBe(true)
    button('关闭').click()
    button('取消').click()
    root.querySelector('.danger-confirm-backdrop').click()
    button('删除').click()
    expect(events).toEqual([['close'], ['close'], ['close'], ['confirm']])
  })

  it('ignores Escape while loading or composing and when closed, but its backdrop still closes', async () => {
    const { state, events } = mount(DangerConfirmDialog, { open: true, title: 't', message: 'm', confirmText: '确定', tone: 'primary', loading: true })
    await nextTick()
    expect(button('处理中...').disabled).toBe(true)
    expect(button('处理中...').classList.contains('is-primary')).toBe(true)
    press('Escape')
    root.querySelector('.danger-confirm-backdrop').click()
    expect(events).toEqual([['close']])
    state.loading = false
    await nextTick()
    press('Escape', { isComposing: true })
    press('Escape')
    expect(events).toEqual([['close'], ['close']])
    state.open = false
    await nextTick()
    press('Escape')
    expect(events).toHaveLength(2)
  })
})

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
    expect(events).toEqual([['submit', '123456'], ['submit', '654321']])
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
