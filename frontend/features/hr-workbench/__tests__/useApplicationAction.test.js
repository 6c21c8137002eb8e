// @vitest-environment node
// A staff action on an application: the question first (a written reason where the action
// needs one), the version sent, the detail reloaded quietly whatever came of it.
import { describe, expect, it, vi } from 'vitest'
import { useApplicationAction } from '../composables/useApplicationAction.js'

const APPLICATION = { id: '12', applicationNo: 'RZ0012', version: 4 }

function setup({ confirm = true, input = '资料不全', executeAction = async () => null } = {}) {
  const repository = { executeAction: vi.fn(executeAction) }
  const dialog = { confirm: vi.fn(async () => confirm), input: vi.fn(async () => input) }
  const notify = { success: vi.fn(), error: vi.fn() }
  const reload = vi.fn()
  return { actions: useApplicationAction({ repository, dialog, notify, reload }), repository, dialog, notify, reload }
}

describe('an application action', () => {
  it('asks to confirm and sends the version', async () => {
    const { actions, repository, dialog, notify, reload } = setup()
    expect(await actions.run(APPLICATION, { action: 'START_COMMUNICATION' })).toBe(true)
    expect(dialog.confirm).toHaveBeenCalledWith({ title: '开始沟通', message: '确定对申请 RZ0012 执行此操作？' })
    expect(repository.executeAction).toHaveBeenCalledWith('12', { action: 'START_COMMUNICATION', version: 4 })
    expect(notify.success).toHaveBeenCalledWith('处理成功')
    expect(reload).toHaveBeenCalledWith({ quiet: true })
  })

  it('asks for the reason of an action that needs one and sends it', async () => {
    const { actions, repository, dialog } = setup({ input: ' 资料不全 ' })
    await actions.run(APPLICATION, { action: 'REJECT', needsReason: true })
    expect(dialog.input).toHaveBeenCalledWith(
      expect.objectContaining({ message: '请填写本次处理说明', placeholder: '输入具体原因，最多 500 字', maxLength: 500 }),
    )
    expect(dialog.confirm).not.toHaveBeenCalled()
    expect(repository.executeAction).toHaveBeenCalledWith('12', { action: 'REJECT', version: 4, reason: '资料不全' })
  })

  it.each([
    ['a declined question', { confirm: false }, { action: 'START_COMMUNICATION' }],
    ['a dismissed reason', { input: null }, { action: 'REJECT', needsReason: true }],
  ])('sends nothing after %s', async (_, answers, request) => {
    const { actions, repository, reload } = setup(answers)
    expect(await actions.run(APPLICATION, request)).toBe(false)
    expect(repository.executeAction).not.toHaveBeenCalled()
    expect(reload).not.toHaveBeenCalled()
  })

  it('shows a refusal and reloads', async () => {
    const { actions, notify, reload } = setup({ executeAction: async () => Promise.reject(new Error('申请状态已变化')) })
    expect(await actions.run(APPLICATION, { action: 'START_COMMUNICATION' })).toBe(false)
    expect(notify.error).toHaveBeenCalledWith('申请状态已变化')
    expect(reload).toHaveBeenCalledWith({ quiet: true })
  })
})
