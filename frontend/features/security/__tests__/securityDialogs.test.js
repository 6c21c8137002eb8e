// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { ChangePhoneTexts, useChangePhone } from '../composables/useChangePhone.js'
import { LoginPasswordTexts, loginPasswordRefusal } from '../composables/useLoginPassword.js'

let scope
afterEach(() => scope?.stop())

function changePhone({ phone = '13800000001', captcha = { enabled: false }, repository = {} } = {}) {
  const notify = { success: vi.fn(), warning: vi.fn(), error: vi.fn() }
  const emit = vi.fn()
  const endSession = vi.fn()
  const repo = {
    loadPolicy: vi.fn(async () => ({ phoneUpdate: 'sms' })),
    loadCaptcha: vi.fn(async () => captcha),
    sendPhoneCode: vi.fn(async () => undefined),
    sendCurrentPhoneCode: vi.fn(async () => undefined),
    updatePhone: vi.fn(async () => ({ phonenumber: '13900000002' })),
    ...repository,
  }
  scope = effectScope()
  const dialog = scope.run(() => useChangePhone({ phone: () => phone, repository: repo, notify, endSession, emit }))
  return { dialog, repo, notify, emit, endSession }
}

describe('phone change', () => {
  it('refuses the bound number before any code is sent', async () => {
    const { dialog, repo, notify } = changePhone()
    dialog.set('number', '138-0000-0001')
    await dialog.sendNewCode()
    expect(notify.warning).toHaveBeenCalledWith(ChangePhoneTexts.sameNumber)
    expect(repo.loadCaptcha).not.toHaveBeenCalled()
    expect(repo.sendPhoneCode).not.toHaveBeenCalled()
  })

  it('sends the new number its code at once without captcha, and through the captcha dialog with it', async () => {
    const plain = changePhone()
    plain.dialog.set('number', '13900000002')
    await plain.dialog.sendNewCode()
    expect(plain.repo.sendPhoneCode).toHaveBeenCalledWith('13900000002', 'bind_phone_new')
    expect(plain.dialog.captchaDialog.value).toBe(null)
    expect(plain.dialog.newStep.seconds.value).toBe(60)

    const guarded = changePhone({ captcha: { enabled: true, id: 'c1', imageBase64: 'x' } })
    guarded.dialog.set('number', '13900000002')
    await guarded.dialog.sendNewCode()
    expect(guarded.repo.sendPhoneCode).not.toHaveBeenCalled()
    await guarded.dialog.captchaDialog.value.submit('c1', 'ab12')
    expect(guarded.repo.sendPhoneCode).toHaveBeenCalledWith('13900000002', 'bind_phone_new', 'c1', 'ab12')
    // Closing while the captcha shows closes only the captcha.
    guarded.dialog.requestClose()
    expect(guarded.dialog.captchaDialog.value).toBe(null)
    expect(guarded.emit).not.toHaveBeenCalled()
  })

  it('asks for the current code with a bound phone, then locks after the change until "重新登录"', async () => {
    const { dialog, repo, emit, endSession, notify } = changePhone()
    await dialog.loadPolicy()
    dialog.set('number', '13900000002')
    dialog.set('newCode', '111111')
    await dialog.submit()
    expect(notify.warning).toHaveBeenCalledWith(ChangePhoneTexts.noCurrentCode)
    dialog.set('currentCode', '222222')
    await dialog.submit()
    expect(repo.updatePhone).toHaveBeenCalledWith('13900000002', '111111', '222222', '')
    expect(endSession).toHaveBeenCalledTimes(1)
    expect(emit).toHaveBeenCalledWith('phone-changed', { phonenumber: '13900000002' })
    dialog.requestClose()
    expect(emit).not.toHaveBeenCalledWith('close')
    dialog.relogin()
    expect(emit).toHaveBeenLastCalledWith('relogin')
  })

  it('keeps the fields and the dialog open when the change fails', async () => {
    const { dialog, emit, endSession, notify } = changePhone({
      phone: '',
      repository: { updatePhone: vi.fn(async () => Promise.reject(new Error('验证码错误'))) },
    })
    await dialog.loadPolicy()
    dialog.set('number', '13900000002')
    dialog.set('newCode', '111111')
    await dialog.submit()
    expect(notify.error).toHaveBeenCalledWith('验证码错误')
    expect([dialog.done.value, dialog.form.newCode, endSession.mock.calls.length]).toEqual([false, '111111', 0])
    dialog.requestClose()
    expect(emit).toHaveBeenCalledWith('close')
  })
})

describe('login password rules', () => {
  it.each([
    [{ phone: '', code: '1', password: 'abcdef', confirm: 'abcdef' }, LoginPasswordTexts.noPhone],
    [{ phone: 'p', code: '', password: 'abcdef', confirm: 'abcdef' }, LoginPasswordTexts.noCode],
    [{ phone: 'p', code: '1', password: 'a'.repeat(5), confirm: 'a'.repeat(5) }, LoginPasswordTexts.badLength],
    [{ phone: 'p', code: '1', password: 'a'.repeat(6), confirm: 'a'.repeat(6) }, ''],
    [{ phone: 'p', code: '1', password: 'a'.repeat(32), confirm: 'a'.repeat(32) }, ''],
    [{ phone: 'p', code: '1', password: 'a'.repeat(33), confirm: 'a'.repeat(33) }, LoginPasswordTexts.badLength],
    [{ phone: 'p', code: '1', password: '密'.repeat(6), confirm: '密'.repeat(6) }, ''],
    [{ phone: 'p', code: '1', password: 'abcdef', confirm: 'abcdeg' }, LoginPasswordTexts.mismatch],
  ])('%o -> %s', (values, refusal) => {
    expect(loginPasswordRefusal(values)).toBe(refusal)
  })
})
