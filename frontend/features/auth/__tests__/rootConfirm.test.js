import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import RootConfirmDialog from '../components/RootConfirmDialog.vue'
import { answerRootConfirm, askRootConfirm, rootConfirm } from '../rootConfirm.js'

afterEach(() => {
  answerRootConfirm(false)
  unmountAll()
})

describe('the root confirmation', () => {
  it('answers an older question with false when a newer one opens, and fills blank texts', async () => {
    const older = askRootConfirm({ title: '网络线路不可用', message: '当前网络线路不可用，是否重试？', confirmText: '重试' })
    const newer = askRootConfirm({ title: ' ', message: '继续？', confirmText: '' })
    expect(await older).toBe(false)
    expect(rootConfirm).toMatchObject({ open: true, title: '请确认', message: '继续？', confirmText: '确认' })
    answerRootConfirm(true)
    expect(await newer).toBe(true)
    expect(rootConfirm.open).toBe(false)
  })

  it.each([
    ['the confirm button', '.danger-confirm-ok', true],
    ['the cancel button', '.danger-confirm-cancel', false],
  ])('answers through %s', async (_, selector, expected) => {
    const { root } = mount(RootConfirmDialog)
    const answer = askRootConfirm({ title: '网络线路不可用', message: '当前网络线路不可用，是否重试？', confirmText: '重试' })
    await nextTick()
    expect(root.querySelector('.danger-confirm-card .dialog-card-title').textContent).toBe('网络线路不可用')
    expect(root.querySelector('.danger-confirm-ok').textContent.trim()).toBe('重试')
    root.querySelector(selector).click()
    expect(await answer).toBe(expected)
  })
})
