// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { CANCEL_CODE_VALID_MS, useCancelAccount } from '../composables/useCancelAccount.js'

let scope
let clock

function setup({ user = { phonenumber: '13812345678' }, status = { state: 'none', reason: '', auditNote: '', appliedAt: null }, repository = {} } = {}) {
  const notify = { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }
  const repo = {
    loadAccountCancelStatus: vi.fn(async () => status),
    requestCancelSmsCode: vi.fn(async () => ''),
    applyAccountCancel: vi.fn(async () => undefined),
    withdrawAccountCancel: vi.fn(async () => undefined),
    ...repository,
  }
  scope = effectScope()
  const cancel = scope.run(() => useCancelAccount({ repository: repo, refreshUser: async () => user, notify, now: () => clock }))
  return { cancel, notify, repo }
}

beforeEach(() => {
  vi.useFakeTimers()
  clock = 1_000_000
})
afterEach(() => {
  scope?.stop()
  vi.useRealTimers()
})

describe('useCancelAccount', () => {
  it('keeps only the first six digits of the code', () => {
    const { cancel } = setup()
    cancel.setCode('ab12c3456789x9')
    expect(cancel.form.code).toBe('123456')
    expect(cancel.dirty.value).toBe(true)
  })

  it('sends the code, counts down 60 s and refuses a code past its five minutes', async () => {
    const { cancel, notify, repo } = setup()
    await cancel.load()
    await cancel.sendCode()
    expect(notify.success).toHaveBeenCalledWith('验证码已发送到绑定手机')
    expect(cancel.seconds.value).toBe(60)
    await cancel.sendCode()
    expect(repo.requestCancelSmsCode).toHaveBeenCalledTimes(1)

    cancel.setCode('123456')
    clock += CANCEL_CODE_VALID_MS - 1
    cancel.requestApply()
    expect(cancel.confirming.value).toBe('apply')
    cancel.cancelConfirm()

    clock += 1
    cancel.requestApply()
    expect(notify.warning).toHaveBeenLastCalledWith('验证码已过期，请重新获取')
    expect(cancel.form.code).toBe('')
    expect(cancel.confirming.value).toBeNull()

    vi.advanceTimersByTime(60_000)
    expect(cancel.seconds.value).toBe(0)
  })

  it.each([
    ['no bound phone', { user: {} }, '', '注销前需要绑定手机号'],
    ['no code', {}, '', '请输入短信验证码'],
    ['a code never sent', {}, '123456', '验证码已过期，请重新获取'],
  ])('refuses to apply with %s', async (_, options, code, warning) => {
    const { cancel, notify } = setup(options)
    await cancel.load()
    cancel.setCode(code)
    cancel.requestApply()
    expect(notify.warning).toHaveBeenCalledWith(warning)
    expect(cancel.confirming.value).toBeNull()
  })

  it('applies after the confirmation with the trimmed code and reason, then reloads', async () => {
    const { cancel, notify, repo } = setup()
    await cancel.load()
    await cancel.sendCode()
    cancel.setCode('654321')
    cancel.setReason('  不再使用  ')
    cancel.requestApply()
    await cancel.confirm()
    expect(repo.applyAccountCancel).toHaveBeenCalledWith('654321', '不再使用')
    expect(notify.success).toHaveBeenLastCalledWith('注销申请已提交，正在等待审核')
    expect(repo.loadAccountCancelStatus).toHaveBeenCalledTimes(2)
    expect(cancel.dirty.value).toBe(false)
  })

  it('keeps the input and toasts the server message when applying fails', async () => {
    const { cancel, notify, repo } = setup({ repository: { applyAccountCancel: vi.fn(async () => Promise.reject(new Error('验证码错误'))) } })
    await cancel.load()
    await cancel.sendCode()
    cancel.setCode('111111')
    cancel.requestApply()
    await cancel.confirm()
    expect(notify.error).toHaveBeenCalledWith('验证码错误')
    expect(cancel.form.code).toBe('111111')
    expect(repo.loadAccountCancelStatus).toHaveBeenCalledTimes(1)
  })

  it('closes an open confirmation before the dialog itself', async () => {
    const { cancel } = setup({ status: { state: 'applied', reason: '', auditNote: '', appliedAt: null } })
    await cancel.load()
    const close = vi.fn()
    cancel.requestWithdraw()
    cancel.requestClose(close)
    expect(cancel.confirming.value).toBeNull()
    expect(close).not.toHaveBeenCalled()
    cancel.requestClose(close)
    expect(close).toHaveBeenCalledTimes(1)
  })

  it('falls back to the cached user and toasts a failed status load', async () => {
    const notify = { success: vi.fn(), error: vi.fn(), warning: vi.fn() }
    scope = effectScope()
    const cancel = scope.run(() =>
      useCancelAccount({
        repository: { loadAccountCancelStatus: async () => Promise.reject(new Error('')) },
        refreshUser: async () => Promise.reject(new Error('offline')),
        cachedUser: () => ({ mobile: '13900001111' }),
        notify,
      }),
    )
    await cancel.load()
    expect(cancel.phone.value).toBe('13900001111')
    expect(notify.error).toHaveBeenCalledWith('查询注销申请失败')
    expect(cancel.loading.value).toBe(false)
  })
})
