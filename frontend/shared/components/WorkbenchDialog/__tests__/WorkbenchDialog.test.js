import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import { useWorkbenchDialog } from '../useWorkbenchDialog.js'
import WorkbenchDialog from '../WorkbenchDialog.vue'

afterEach(unmountAll)

const $ = (id) => document.querySelector(`[data-testid="${id}"]`)
const key = (target, init) => target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }))

describe('useWorkbenchDialog', () => {
  it('resolves confirm with true or false and input with trimmed text or null', async () => {
    const dialog = useWorkbenchDialog()
    const yes = dialog.confirm({ title: 'a' })
    expect(dialog.request.value).toMatchObject({ mode: 'confirm', confirmText: '确定', cancelText: '取消', maxLength: 500 })
    dialog.onConfirm()
    const no = dialog.confirm({ title: 'b' })
    dialog.onClose()
    const text = dialog.input({ title: 'c' })
    dialog.onConfirm('  备注  ')
    expect(await Promise.all([yes, no, text])).toEqual([true, false, '备注'])
  })

  it('settles a pending request with null when another opens', async () => {
    const dialog = useWorkbenchDialog()
    const first = dialog.confirm({ title: 'a' })
    const second = dialog.input({ title: 'b' })
    expect(await first).toBeNull()
    dialog.onClose()
    expect(await second).toBeNull()
    expect(dialog.request.value).toBeNull()
  })
})

describe('WorkbenchDialog', () => {
  const open = (request, loading = false) =>
    mount(WorkbenchDialog, { request: { mode: 'input', title: '备注', maxLength: 20, cancelText: '取消', confirmText: '确定', ...request }, loading })

  it('confirms input with Ctrl+Enter only once text is there, counting the characters', async () => {
    const { events } = open({})
    await nextTick()
    const area = $('workbench-dialog-input')
    expect(document.activeElement).toBe(area)
    expect($('workbench-dialog-confirm').disabled).toBe(true)
    area.value = '你好'
    area.dispatchEvent(new Event('input'))
    await nextTick()
    expect($('workbench-dialog-count').textContent).toBe('2/20')
    key(area, { key: 'Enter' })
    expect(events).toEqual([])
    key(area, { key: 'Enter', ctrlKey: true })
    expect(events).toEqual([['confirm', '你好']])
  })

  it('confirms an optional empty input; Enter confirms the confirm mode', async () => {
    const optional = open({ optional: true })
    await nextTick()
    expect($('workbench-dialog-confirm').disabled).toBe(false)
    unmountAll()
    const plain = open({ mode: 'confirm', danger: true })
    await nextTick()
    key($('workbench-dialog'), { key: 'Enter' })
    expect(plain.events).toEqual([['confirm', '']])
    expect(optional.events).toEqual([])
  })

  it('while loading: disabled, no Escape, no mask close', async () => {
    const { events, state } = open({}, true)
    await nextTick()
    expect($('workbench-dialog-confirm').textContent.trim()).toBe('处理中…')
    expect($('workbench-dialog-cancel').disabled).toBe(true)
    key(window, { key: 'Escape' })
    $('workbench-dialog').dispatchEvent(new MouseEvent('click', { bubbles: true }))
    expect(events).toEqual([])
    state.loading = false
    await nextTick()
    key(window, { key: 'Escape' })
    expect(events).toEqual([['close']])
  })

  it('keeps typed text on a mask click', async () => {
    const { events } = open({})
    await nextTick()
    const area = $('workbench-dialog-input')
    area.value = 'x'
    area.dispatchEvent(new Event('input'))
    await nextTick()
    $('workbench-dialog').dispatchEvent(new MouseEvent('click', { bubbles: true }))
    expect(events).toEqual([])
  })
})
