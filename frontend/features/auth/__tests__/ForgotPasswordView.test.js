import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { scaled } from '../../../../tests/waiting.mjs'

let view

function fakeDeps({ auth = {}, ...rest } = {}) {
  return {
    auth: {
      sendSmsCode: vi.fn(async () => '短信已发送'),
      forgotResetPassword: vi.fn(async () => '密码重置成功'),
      ...auth,
    },
    loadCaptcha: vi.fn(async () => ({ enabled: false })),
    ...rest,
  }
}

const flush = async () => {
  for (let i = 0; i < 4; i++) {
    if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0)
    else await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
  }
}

async function start({ url = '/forgot-password?forgotPopup=1', inShell = true, deps: overrides = {} } = {}) {
  history.replaceState(null, '', url)
  const shell = inShell ? installFakeShell({ label: 'modal-forgot-password' }) : null
  vi.resetModules()
  const { toast } = await import('../../../app/ui/toast.js')
  const { LOGIN_DEPS } = await import('../loginDeps.js')
  const { default: ForgotPasswordView } = await import('../components/ForgotPasswordView.vue')
  const deps = fakeDeps(overrides)
  const mounted = mount(ForgotPasswordView, {}, { provide: { [LOGIN_DEPS]: deps } })
  await flush()
  view = { ...mounted, shell, deps, toast }
  return view
}

const $ = (testId) => document.querySelector(`[data-testid="${testId}"]`)
const toasts = () => view.toast.state.items.map((item) => [item.kind, item.message])

async function type(testId, value) {
  $(testId).value = value
  $(testId).dispatchEvent(new Event('input'))
  await nextTick()
}

async function fill({ phone = '13800138000', code = '123456', password = 'secret1', confirm = password }) {
  await type('forgot-phone', phone)
  await type('forgot-sms-code', code)
  await type('forgot-new-password', password)
  await type('forgot-confirm-password', confirm)
}

// The view's module graph is transformed once here, so that no test pays for it
// within its own time limit.
beforeAll(() => import('../components/ForgotPasswordView.vue'), scaled(60_000))

afterEach(() => {
  unmountAll()
  removeFakeShell()
  vi.useRealTimers()
  history.replaceState(null, '', '/')
})

describe('ForgotPasswordView', () => {
  it('sizes its own popup window and shows it', async () => {
    await start()
    const ops = view.shell.requests.filter((r) => r.cmd.startsWith('plugin:window|')).map((r) => [r.cmd.slice(14), r.args.value ?? null])
    expect(ops).toEqual([
      ['show', null],
      ['set_focus', null],
      ['set_resizable', false],
      ['set_size', { width: 380, height: 620 }],
      ['set_min_size', { width: 380, height: 620 }],
    ])
    expect(view.toast.state.placement).toBe('top-center')
  })

  it.each([
    ['a 10-digit phone', { phone: '1380013800' }, '请输入正确的手机号'],
    ['a phone whose second digit is 2', { phone: '12800138000' }, '请输入正确的手机号'],
    ['a blank code', { code: '  ' }, '请输入短信验证码'],
    ['a 5-character password', { password: 'abcde' }, '新密码长度需为 6-32 位'],
    ['different entries', { confirm: 'secret2' }, '两次输入的新密码不一致'],
  ])('refuses %s before any request', async (_, entries, message) => {
    await start()
    await fill(entries)
    $('forgot-submit').click()
    await flush()
    expect(toasts()).toEqual([['warning', message]])
    expect(view.deps.auth.forgotResetPassword).not.toHaveBeenCalled()
  })

  it.each([
    ['a phone whose second digit is 3, padded', { phone: ' 13300138000 ' }, ['13300138000', '123456', 'secret1']],
    ['six blanks as the password', { password: '      ' }, ['13800138000', '123456', '      ']],
  ])('resets with %s and goes back to sign-in', async (_, entries, sent) => {
    await start()
    await fill(entries)
    $('forgot-confirm-password').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await flush()
    expect(view.deps.auth.forgotResetPassword).toHaveBeenCalledWith(...sent)
    expect(toasts()).toEqual([['success', '密码已重置，请使用新密码登录']])
    expect(view.events).toEqual([['back-login']])
  })

  it('keeps the entries and says why when the reset fails', async () => {
    await start({ deps: { auth: { forgotResetPassword: vi.fn(async () => Promise.reject(new Error(''))) } } })
    await fill({})
    $('forgot-submit').click()
    await flush()
    expect(toasts()).toEqual([['error', '重置密码失败']])
    expect(view.events).toEqual([])
    expect($('forgot-new-password').value).toBe('secret1')
  })

  it('sends the code behind the captcha and counts down', async () => {
    vi.useFakeTimers()
    await start({ deps: { loadCaptcha: vi.fn(async () => ({ enabled: true, imageBase64: 'iVBORw0', id: 'cap-9' })) } })
    await type('forgot-phone', '1380013800')
    $('forgot-sms-send').click()
    await flush()
    expect(toasts()).toEqual([['warning', '请输入正确的手机号']])
    await type('forgot-phone', '13800138000')
    $('forgot-sms-send').click()
    await flush()
    await type('captcha-overlay-code', '77')
    $('captcha-overlay-submit').click()
    await flush()
    expect(view.deps.auth.sendSmsCode).toHaveBeenCalledWith('13800138000', 'forgot', 'cap-9', '77', '发送短信验证码失败')
    expect($('sms-captcha-dialog')).toBeNull()
    // The server's own message is not shown.
    expect(toasts().at(-1)).toEqual(['success', '短信验证码已发送'])
    expect($('forgot-sms-send').textContent.trim()).toBe('60s')
    await vi.advanceTimersByTimeAsync(60_000)
    expect($('forgot-sms-send').textContent.trim()).toBe('获取验证码')
  })

  it('offers the way back to sign-in only outside the shell', async () => {
    await start()
    expect($('forgot-back')).toBeNull()
    unmountAll()
    removeFakeShell()
    await start({ url: '/forgot-password', inShell: false })
    expect(view.toast.state.placement).toBe('bottom-center')
    $('forgot-back').click()
    expect(view.events).toEqual([['back-login']])
  })
})
