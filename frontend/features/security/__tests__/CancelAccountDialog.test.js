import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'

const repository = vi.hoisted(() => ({
  loadAccountCancelStatus: vi.fn(),
  requestCancelSmsCode: vi.fn(),
  applyAccountCancel: vi.fn(),
  withdrawAccountCancel: vi.fn(),
}))
vi.mock('../securityRepository.js', async (original) => ({ ...(await original()), accountSecurityRepository: repository }))
// The signed-in user's record as the server answers it again.
vi.mock('../../../session/currentUser.js', async (original) => {
  const real = await original()
  return { ...real, currentUser: { ...real.currentUser, refreshUser: async () => ({ phonenumber: '13812345678' }) } }
})

const { default: CancelAccountDialog } = await import('../components/CancelAccountDialog.vue')

const flush = async () => {
  for (let i = 0; i < 4; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
  }
}
const $ = (id) => document.body.querySelector(`[data-testid="${id}"]`)
const escape = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }))

beforeEach(() => {
  vi.clearAllMocks()
  repository.loadAccountCancelStatus.mockResolvedValue({ state: 'none', reason: '', auditNote: '', appliedAt: null })
  repository.requestCancelSmsCode.mockResolvedValue('')
})
afterEach(unmountAll)

describe('CancelAccountDialog', () => {
  it('keeps six digits of the code, asks before applying, and Escape closes only the confirmation', async () => {
    const { events } = mount(CancelAccountDialog)
    await flush()
    expect(document.body.textContent).toContain('138 **** 5678 · 验证码 5 分钟内有效')
    $('cancel-account-send-code').click()
    await flush()
    expect($('cancel-account-send-code').textContent.trim()).toBe('60s')
    const code = $('cancel-account-code')
    code.value = 'a1b2c3d4e5f6g7h8i9'
    code.dispatchEvent(new Event('input'))
    expect(code.value).toBe('123456')
    $('cancel-account-apply').click()
    await flush()
    expect($('security-confirm').textContent).toContain('提交后进入审核流程')
    escape()
    await flush()
    expect($('security-confirm')).toBeNull()
    expect(events).toEqual([])
    // A code entered: the mask spares the form; the close button still closes.
    $('security-dialog-mask').click()
    expect(events).toEqual([])
    $('security-dialog-close').click()
    expect(events).toEqual([['close']])
  })

  // [field before, selection, pasted, field after]
  it.each([
    ['', [0, 0], 'ab123456789', '123456'],
    ['', [0, 0], ' 12 34-56 ', '123456'],
    ['12', [2, 2], '验证码：3456，5分钟内有效', '123456'],
    ['1256', [2, 2], '34', '123456'],
    ['999999', [0, 6], 'x654321', '654321'],
    ['123', [3, 3], '没有数字', '123'],
  ])('pastes into the code "%s" at %j the text "%s": "%s"', async (before, [start, end], pasted, after) => {
    mount(CancelAccountDialog)
    await flush()
    const code = $('cancel-account-code')
    code.value = before
    code.dispatchEvent(new Event('input'))
    code.setSelectionRange(start, end)
    const paste = new Event('paste', { bubbles: true, cancelable: true })
    paste.clipboardData = { getData: (type) => (type === 'text' ? pasted : '') }
    code.dispatchEvent(paste)
    expect(paste.defaultPrevented).toBe(true)
    expect(code.value).toBe(after)
  })

  it('offers to withdraw a pending application', async () => {
    repository.loadAccountCancelStatus.mockResolvedValue({ state: 'applied', reason: '', auditNote: '', appliedAt: null })
    repository.withdrawAccountCancel.mockResolvedValue(undefined)
    mount(CancelAccountDialog)
    await flush()
    expect($('cancel-account-pending').textContent).toContain('注销申请审核中')
    expect($('cancel-account-apply')).toBeNull()
    $('cancel-account-withdraw').click()
    await flush()
    $('security-confirm-ok').click()
    await flush()
    expect(repository.withdrawAccountCancel).toHaveBeenCalledTimes(1)
    expect(repository.loadAccountCancelStatus).toHaveBeenCalledTimes(2)
  })
})
