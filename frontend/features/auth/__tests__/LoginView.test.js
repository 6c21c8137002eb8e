import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { scaled } from '../../../../tests/waiting.mjs'

const EXCHANGE = Object.freeze({ accessToken: 'at', refreshToken: 'rt', userSig: 'sig-1', imUserId: 'im-1' })
const USER = Object.freeze({ id: 101, nickname: '小明', avatar: 'https://img.test/a.png' })

// record: the signed-in user's record over the page's storage, which stores what the
// fake server answers.
function fakeDeps({ auth = {}, user = {}, ...rest } = {}, record) {
  return {
    auth: {
      getCodeImg: vi.fn(async () => ({ captchaEnabled: true, imgBase64: 'iVBORw0', uuid: 'cap-1' })),
      getRegisterConfig: vi.fn(async () => ({ registerUser: false })),
      login: vi.fn(async () => ({ ...EXCHANGE })),
      smsLogin: vi.fn(async () => ({ ...EXCHANGE })),
      sendSmsCode: vi.fn(async () => ''),
      createScanLoginSession: vi.fn(async () => ({ sid: 's1', secret: 'scan-secret', qrUrl: 'https://app.test/scan?sid=s1', expireAtMs: 0 })),
      getScanLoginStatus: vi.fn(async () => ({ sid: 's1', status: 'created' })),
      exchangeScanLoginToken: vi.fn(async () => ({ ...EXCHANGE })),
      saveLoginResult: vi.fn(),
      resolveImUserIdFromUserInfo: vi.fn(() => ''),
      logout: vi.fn(async () => {}),
      ...auth,
    },
    user: {
      fetchUser: vi.fn(async () => ({ ...USER })),
      storeSignedInUser: record.storeSignedInUser,
      ...user,
    },
    loadCaptcha: vi.fn(async () => ({ enabled: false })),
    chatLogin: vi.fn(async () => true),
    chatLogout: vi.fn(async () => {}),
    recordCurrentAccount: vi.fn(),
    isDefaultAppInstance: vi.fn(async () => true),
    renderQrCode: vi.fn(async () => 'data:image/png;base64,UVI='),
    ...rest,
  }
}

const record = (account, extra = {}) => ({ account, password: `pw-${account}`, uid: null, avatar: null, name: null, updated_at_ms: 1, ...extra })

const flush = async () => {
  for (let i = 0; i < 4; i++) {
    if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0)
    else await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
  }
}

let view

// Mounts the view in the main window of a fake shell whose store holds `stored` and
// whose remembered-accounts store holds `remembered`.
async function start({ stored = {}, remembered = [], shell = {}, deps: overrides = {}, props = {} } = {}) {
  const store = new Map(Object.entries(stored))
  let accounts = [...remembered]
  const fake = installFakeShell({
    handlers: {
      list_auth_storage_entries: () => [...store].map(([key, value]) => ({ key, value })),
      list_remembered_accounts: () => accounts,
      upsert_remembered_account: ({ record: r }) => void (accounts = [{ ...r, updated_at_ms: 2 }, ...accounts.filter((a) => a.account !== r.account)]),
      delete_remembered_account: ({ account }) => void (accounts = accounts.filter((a) => a.account !== account)),
      'plugin:window|get_all_windows': () => ['main'],
      ...shell,
    },
  })
  vi.resetModules()
  const storageModule = await import('../../../app/storage.js')
  await storageModule.initStorage()
  const { toast } = await import('../../../app/ui/toast.js')
  const { createCurrentUser } = await import('../../../session/currentUser.js')
  const { LOGIN_DEPS } = await import('../loginDeps.js')
  const { default: LoginView } = await import('../components/LoginView.vue')
  const deps = fakeDeps(overrides, createCurrentUser({ storage: storageModule.storage }))
  const mounted = mount(LoginView, props, { provide: { [LOGIN_DEPS]: deps } })
  await flush()
  view = { ...mounted, shell: fake, deps, storage: storageModule.storage, toast, remembered: () => accounts }
  return view
}

const $ = (testId) => view.root.querySelector(`[data-testid="${testId}"]`)
const toasts = () => view.toast.state.items.map((item) => [item.kind, item.message])

async function type(testId, value) {
  const input = $(testId)
  input.value = value
  input.dispatchEvent(new Event('input'))
  await nextTick()
}

async function click(testId) {
  $(testId).click()
  await flush()
}

async function tick(box) {
  box.click()
  await nextTick()
}

const press = (target, key, init = {}) => target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }))

// The view's module graph is transformed once here, so that no test pays for it
// within its own time limit.
beforeAll(() => import('../components/LoginView.vue'), scaled(60_000))

afterEach(() => {
  unmountAll()
  removeFakeShell()
  vi.useRealTimers()
  vi.restoreAllMocks()
  view = undefined
})

describe('LoginView start', () => {
  it('opens on the QR code when no account is remembered', async () => {
    const { createLoginDeps } = await import('../loginDeps.js')
    await start({ stored: { remembered_email: 'old@x.test' }, deps: { renderQrCode: vi.fn(createLoginDeps().renderQrCode) } })
    expect($('login-tab-scan').getAttribute('aria-selected')).toBe('true')
    expect(view.deps.auth.createScanLoginSession).toHaveBeenCalledWith('desktop', '奎洛桌面端')
    expect(view.deps.renderQrCode).toHaveBeenCalledWith('https://app.test/scan?sid=s1')
    await vi.waitFor(() => expect($('login-qr').getAttribute('src')).toMatch(/^data:image\/png;base64,/))
    expect(view.storage.get('remembered_email')).toBeNull()
  })

  it('opens on the password tab with the selected account, its password and its automatic sign-in', async () => {
    await start({
      stored: { selected_username: ' bob ', auto_login_enabled: '1', auto_login_user_id: '2', protocol_agreed: '1' },
      remembered: [record('amy', { uid: '1' }), record('bob', { uid: '2', avatar: 'https://img.test/bob.png' })],
    })
    expect($('login-subtitle').textContent).toBe('账号密码登录')
    expect([$('login-account').value, $('login-password').value]).toEqual(['bob', 'pw-bob'])
    expect([$('login-auto').checked, $('login-remember').checked, $('login-agreement').checked]).toEqual([true, true, true])
    // The brand shows the typed account's avatar.
    expect(view.root.querySelector('.ql-login-brand-image').getAttribute('src')).toBe('https://img.test/bob.png')
    expect(view.deps.auth.createScanLoginSession).not.toHaveBeenCalled()
  })

  it('offers no automatic sign-in outside the default profile, and writes the flags off', async () => {
    await start({
      stored: { auto_login_enabled: '1', auto_login_user_id: '101', protocol_agreed: '1' },
      remembered: [record('amy', { uid: '101' })],
      deps: { isDefaultAppInstance: vi.fn(async () => false) },
    })
    expect($('login-auto')).toBeNull()
    await type('login-captcha', '1234')
    await click('login-submit')
    expect(view.events).toEqual([['login-success']])
    expect([view.storage.get('auto_login_enabled'), view.storage.get('auto_login_user_id')]).toEqual(['0', null])
  })

  it('keeps what was typed before the remembered accounts arrived', async () => {
    let answer
    const listed = new Promise((resolve) => (answer = resolve))
    await start({ stored: { protocol_agreed: '1' }, shell: { list_remembered_accounts: () => listed } })
    await click('login-tab-password')
    await type('login-account', 'typed')
    await type('login-password', 'secret')
    answer([record('amy', { uid: '1' })])
    await flush()
    expect([$('login-account').value, $('login-password').value]).toEqual(['typed', 'secret'])
    expect($('login-subtitle').textContent).toBe('账号密码登录')
  })

  it('falls back to the key/value list, without passwords, when the shell cannot list', async () => {
    await start({
      stored: { remembered_accounts: JSON.stringify([{ u: 'kim', p: 'leaked', uid: '7' }]) },
      shell: {
        list_remembered_accounts: () => {
          throw new Error('a remembered account whose password cannot be unsealed')
        },
      },
    })
    expect([$('login-account').value, $('login-password').value]).toEqual(['kim', ''])
  })
})

describe('LoginView password sign-in', () => {
  it('asks for the agreement first, accepts it only on a deliberate Enter, then signs in once', async () => {
    await start({ remembered: [record('demo', { uid: '101' })] })
    await type('login-captcha', ' 1234 ')
    await tick($('login-auto'))
    // The clock stands still while the dialog opens, so a busy machine cannot age the held key.
    const openedAt = Date.now()
    const clock = vi.spyOn(Date, 'now').mockReturnValue(openedAt)
    await click('login-submit')
    expect($('agreement-confirm')).not.toBeNull()
    expect(document.activeElement).toBe($('agreement-accept'))
    expect(view.deps.auth.login).not.toHaveBeenCalled()

    press(document.activeElement, 'Enter') // the key that opened it, still held
    press(document.activeElement, 'a')
    await flush()
    expect($('agreement-confirm')).not.toBeNull()
    clock.mockReturnValue(openedAt + 130)
    press(document.activeElement, 'Enter')
    clock.mockRestore()
    await flush()

    expect($('agreement-confirm')).toBeNull()
    expect(view.storage.get('protocol_agreed')).toBe('1')
    expect(view.deps.auth.login).toHaveBeenCalledTimes(1)
    expect(view.deps.auth.login).toHaveBeenCalledWith('demo', 'pw-demo', false, '1234', 'cap-1')
    expect(view.deps.auth.saveLoginResult).toHaveBeenCalledWith(EXCHANGE)
    expect(view.deps.chatLogin).toHaveBeenCalledWith('im-1', 'sig-1')
    expect(view.deps.recordCurrentAccount).toHaveBeenCalledWith(USER)
    const stored = ['last_grant_type', 'active_user_id', 'auto_login_enabled', 'auto_login_user_id', 'selected_username'].map((key) => view.storage.get(key))
    expect(stored).toEqual(['frontendPassword', '101', '1', '101', 'demo'])
    expect(JSON.parse(view.storage.get('user_info_cache'))).toEqual(USER)
    expect(view.shell.of('upsert_remembered_account').map((r) => r.args.record)).toEqual([
      { account: 'demo', password: 'pw-demo', uid: '101', avatar: 'https://img.test/a.png', name: '小明' },
    ])
    expect(view.events).toEqual([['login-success']])
  })

  it('refuses from the agreement confirmation without signing in', async () => {
    await start({ remembered: [record('demo')] })
    await type('login-captcha', '1234')
    await click('login-submit')
    await click('agreement-reject')
    expect($('agreement-confirm')).toBeNull()
    expect(view.storage.get('protocol_agreed')).toBeNull()
    expect(view.deps.auth.login).not.toHaveBeenCalled()
  })

  it.each([
    ['a refused password', { auth: { login: vi.fn(async () => Promise.reject(new Error('密码错误'))) } }, '密码错误', false],
    ['a refusal without a message', { auth: { login: vi.fn(async () => Promise.reject(new Error(''))) } }, '登录失败', false],
    ['an exchange without a chat signature', { auth: { login: vi.fn(async () => ({ ...EXCHANGE, userSig: '' })) } }, '登录信息不完整，请重新登录', true],
    ['a refused chat sign-in', { chatLogin: vi.fn(async () => false) }, '聊天服务登录失败，请重新登录', true],
    ['an unreadable user record', { user: { fetchUser: vi.fn(async () => Promise.reject(new Error('获取用户信息失败'))) } }, '获取用户信息失败', true],
  ])('ends %s in one error toast, a new captcha and no half sign-in', async (_, deps, message, signsOut) => {
    await start({ stored: { protocol_agreed: '1' }, remembered: [record('demo')], deps })
    await type('login-captcha', '1234')
    await click('login-submit')
    expect(toasts()).toEqual([['error', message]])
    expect(view.events).toEqual([])
    expect(view.deps.auth.getCodeImg).toHaveBeenCalledTimes(2)
    expect(view.deps.auth.logout).toHaveBeenCalledTimes(signsOut ? 1 : 0)
    expect(view.deps.recordCurrentAccount).not.toHaveBeenCalled()
    // What was typed stays.
    expect([$('login-account').value, $('login-password').value]).toEqual(['demo', 'pw-demo'])
  })

  it('takes the chat user id from the user record when the exchange has none', async () => {
    await start({
      stored: { protocol_agreed: '1' },
      remembered: [record('demo')],
      deps: { auth: { login: vi.fn(async () => ({ ...EXCHANGE, imUserId: ' ' })), resolveImUserIdFromUserInfo: vi.fn(() => 'im-from-info') } },
    })
    await type('login-captcha', '1234')
    await click('login-submit')
    expect(view.deps.chatLogin).toHaveBeenCalledWith('im-from-info', 'sig-1')
  })

  it('needs no captcha code when the captcha is off, and submits on Enter', async () => {
    await start({
      stored: { protocol_agreed: '1' },
      remembered: [record('demo')],
      deps: { auth: { getCodeImg: vi.fn(async () => ({ captchaEnabled: false, imgBase64: '', uuid: '' })) } },
    })
    expect($('login-captcha')).toBeNull()
    press($('login-password'), 'Enter', { isComposing: true })
    await flush()
    expect(view.deps.auth.login).not.toHaveBeenCalled()
    press($('login-password'), 'Enter')
    await flush()
    expect(view.deps.auth.login).toHaveBeenCalledWith('demo', 'pw-demo', false, '', '')
  })
})

describe('LoginView remembered accounts', () => {
  const three = () => [record('amy', { uid: '1', name: 'Amy' }), record('bob', { uid: '2' }), record('cat')]

  it('fills the fields from a chosen entry and, deleting the typed one, from the next', async () => {
    await start({ stored: { selected_username: 'amy' }, remembered: three() })
    await click('login-account-toggle')
    expect([...$('login-account-menu').querySelectorAll('.ql-account-name')].map((e) => e.textContent)).toEqual(['Amy', 'bob', 'cat'])
    await click('login-account-entry-bob')
    expect([$('login-account').value, $('login-password').value, view.storage.get('selected_username')]).toEqual(['bob', 'pw-bob', 'bob'])
    expect($('login-account-menu')).toBeNull()

    await click('login-account-toggle')
    await click('login-account-delete-bob')
    expect(view.shell.of('delete_remembered_account').map((r) => r.args.account)).toEqual(['bob'])
    expect([$('login-account').value, $('login-password').value, view.storage.get('selected_username')]).toEqual(['amy', 'pw-amy', 'amy'])
    // Deleting another entry leaves the typed account alone.
    await click('login-account-delete-cat')
    expect($('login-account').value).toBe('amy')
    await click('login-account-delete-amy')
    expect([$('login-account').value, view.storage.get('selected_username'), $('login-account-menu')]).toEqual(['', null, null])
  })

  it('closes the menu on Escape without leaving the program', async () => {
    await start({ remembered: three() })
    await click('login-account-toggle')
    press($('login-account'), 'Escape')
    await flush()
    expect($('login-account-menu')).toBeNull()
    expect(view.shell.of('plugin:process|exit')).toEqual([])
  })

  it('keeps the newest 20 when a 21st account signs in', async () => {
    const twenty = Array.from({ length: 20 }, (_, i) => record(`user${i}`))
    await start({ stored: { protocol_agreed: '1' }, remembered: twenty })
    await type('login-account', 'newcomer')
    await type('login-password', 'secret')
    await type('login-captcha', '1234')
    await click('login-submit')
    await click('login-account-toggle')
    const shown = [...$('login-account-menu').querySelectorAll('.ql-account-id, .ql-account-name')].map((e) => e.textContent)
    expect(shown.length).toBe(21) // the newcomer shows its name and its account
    expect(shown.slice(0, 2)).toEqual(['小明', 'newcomer'])
    expect(shown).not.toContain('user19')
  })

  it('forgets the account when the remember box is unticked, and still selects it', async () => {
    await start({ stored: { protocol_agreed: '1' }, remembered: [record('demo')] })
    await tick($('login-remember'))
    await type('login-captcha', '1234')
    await click('login-submit')
    expect(view.shell.of('delete_remembered_account').map((r) => r.args.account)).toEqual(['demo'])
    expect(view.shell.of('upsert_remembered_account')).toEqual([])
    expect(view.storage.get('selected_username')).toBe('demo')
    expect(view.events).toEqual([['login-success']])
  })

  it('completes the sign-in with a warning when the shell cannot remember the account', async () => {
    await start({
      stored: { protocol_agreed: '1' },
      remembered: [record('demo')],
      shell: {
        upsert_remembered_account: () => {
          throw new Error('upsert failed: disk I/O error')
        },
      },
    })
    await type('login-captcha', '1234')
    await click('login-submit')
    expect(view.events).toEqual([['login-success']])
    expect(view.deps.auth.logout).not.toHaveBeenCalled()
    expect(toasts()).toEqual([['warning', '已登录，但未能更新本机记住的账号：upsert failed: disk I/O error']])
    expect(view.storage.get('selected_username')).toBe('demo')
  })
})

describe('LoginView SMS sign-in', () => {
  it('checks the phone, sends the code, and counts down from 60', async () => {
    vi.useFakeTimers()
    await start({ stored: { protocol_agreed: '1' } })
    await click('login-tab-sms_code')
    await type('login-phone', '12345')
    await click('login-sms-send')
    expect(toasts()).toEqual([['warning', '请输入正确的手机号']])
    expect(view.deps.loadCaptcha).not.toHaveBeenCalled()

    await type('login-phone', ' 123456 ') // six digits pass here
    await click('login-sms-send')
    expect(view.deps.auth.sendSmsCode).toHaveBeenCalledWith('123456', 'login', undefined, undefined, '发送登录验证码失败')
    expect(toasts().at(-1)).toEqual(['success', '登录验证码已发送'])
    expect($('login-sms-send').textContent.trim()).toBe('60s')
    expect($('login-sms-hint').classList.contains('flash')).toBe(true)
    await vi.advanceTimersByTimeAsync(1000)
    expect($('login-sms-send').textContent.trim()).toBe('59s')
    expect($('login-sms-hint').classList.contains('flash')).toBe(false)
    await click('login-sms-send')
    expect(view.deps.auth.sendSmsCode).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(59_000)
    expect($('login-sms-send').textContent.trim()).toBe('获取验证码')

    await type('login-sms-code', '654321')
    await click('login-submit')
    expect(view.deps.auth.smsLogin).toHaveBeenCalledWith('123456', '654321')
    expect([view.storage.get('last_grant_type'), view.storage.get('auto_login_enabled')]).toEqual(['frontendSms', '0'])
    expect(view.events).toEqual([['login-success']])
  })

  it('sends through the captcha dialog when the server asks for one, with the registration texts', async () => {
    vi.useFakeTimers()
    await start({
      deps: {
        loadCaptcha: vi.fn(async () => ({ enabled: true, imageBase64: 'iVBORw0', id: 'sec-cap' })),
        auth: { getRegisterConfig: vi.fn(async () => ({ registerUser: true })), sendSmsCode: vi.fn(async () => '验证码已发送至 138****0000') },
      },
    })
    await click('login-tab-sms_code')
    expect($('login-subtitle').textContent).toBe('手机验证码登录/注册')
    expect($('login-sms-hint').textContent).toBe('未注册的手机号验证后将自动创建奎洛账号')
    await type('login-phone', '13800000000')
    await click('login-sms-send')
    expect(view.deps.auth.sendSmsCode).not.toHaveBeenCalled()
    const field = document.querySelector('[data-testid="captcha-overlay-code"]')
    field.value = '4821'
    field.dispatchEvent(new Event('input'))
    document.querySelector('[data-testid="captcha-overlay-submit"]').click()
    await flush()
    expect(view.deps.auth.sendSmsCode).toHaveBeenCalledWith('13800000000', 'login', 'sec-cap', '4821', '发送登录/注册验证码失败')
    expect($('sms-captcha-dialog')).toBeNull()
    expect(toasts().at(-1)).toEqual(['success', '验证码已发送至 138****0000'])
    expect($('login-sms-send').textContent.trim()).toBe('60s')
  })
})

describe('LoginView scan sign-in', () => {
  // A status answer that takes 2.5 s, so that two polls overlap.
  const slowly = (status) => vi.fn(() => new Promise((resolve) => setTimeout(() => resolve({ sid: 's1', status }), 2500)))

  it.each([
    ['confirmed', '请使用奎洛 App 扫一扫登录', null],
    ['cancelled', '已在手机上取消登录', '已取消登录'],
    ['expired', '二维码已过期，请刷新后重试', '二维码已过期'],
    ['consumed', '请使用奎洛 App 扫一扫登录', null],
  ])('stops polling on "%s"', async (status, line, mask) => {
    vi.useFakeTimers()
    await start({ deps: { auth: { getScanLoginStatus: slowly(status) } } })
    await vi.advanceTimersByTimeAsync(2000 * 5)
    const polls = view.deps.auth.getScanLoginStatus.mock.calls.length
    expect(polls).toBe(2) // the second started before the first answered
    expect(view.deps.auth.getScanLoginStatus).toHaveBeenCalledWith('s1', 'scan-secret')
    expect($('login-scan-line').textContent).toBe(line)
    expect($('login-qr-refresh')?.querySelector('.ql-qr-mask-title').textContent ?? null).toBe(mask)
    expect($('login-scan-error')).toBeNull()
    const confirmed = status === 'confirmed'
    expect(view.deps.auth.exchangeScanLoginToken.mock.calls).toEqual(confirmed ? [['s1', 'scan-secret']] : [])
    expect(view.events).toEqual(confirmed ? [['login-success']] : [])
    if (confirmed) expect([view.storage.get('last_grant_type'), view.storage.get('auto_login_enabled')]).toEqual(['frontendScanLogin', '0'])
    await vi.advanceTimersByTimeAsync(20_000)
    expect(view.deps.auth.getScanLoginStatus.mock.calls.length).toBe(polls)
  })

  it('refreshes a spent code into a new session', async () => {
    vi.useFakeTimers()
    const statuses = vi.fn(async () => ({ status: 'expired' }))
    await start({ deps: { auth: { getScanLoginStatus: statuses } } })
    await vi.advanceTimersByTimeAsync(2000)
    await click('login-qr-refresh')
    expect(view.deps.auth.createScanLoginSession).toHaveBeenCalledTimes(2)
    expect($('login-qr-refresh')).toBeNull()
    expect($('login-scan-line').textContent).toBe('请使用奎洛 App 扫一扫登录')
  })

  it('shows a failed status or session as an error and stops', async () => {
    vi.useFakeTimers()
    await start({ deps: { auth: { createScanLoginSession: vi.fn(async () => Promise.reject(new Error(''))) } } })
    expect($('login-scan-error').textContent).toBe('扫码登录初始化失败')
    expect($('login-qr-refresh').textContent).toContain('二维码获取失败')
    expect(view.deps.auth.getScanLoginStatus).not.toHaveBeenCalled()
  })

  it('stops polling when the user leaves the scan tab or the view goes', async () => {
    vi.useFakeTimers()
    await start()
    await vi.advanceTimersByTimeAsync(4000)
    expect(view.deps.auth.getScanLoginStatus).toHaveBeenCalledTimes(2)
    await click('login-tab-password')
    await vi.advanceTimersByTimeAsync(10_000)
    expect(view.deps.auth.getScanLoginStatus).toHaveBeenCalledTimes(2)
    await click('login-tab-scan')
    expect(view.deps.auth.createScanLoginSession).toHaveBeenCalledTimes(2)
    unmountAll()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(view.deps.auth.getScanLoginStatus).toHaveBeenCalledTimes(2)
  })
})

describe('LoginView windows', () => {
  it('covers itself while an agreement window is open and comes back when it is gone', async () => {
    vi.useFakeTimers()
    let open = ['main']
    await start({
      stored: { protocol_agreed: '1' },
      remembered: [record('demo')],
      shell: {
        'plugin:window|get_all_windows': () => open,
        'plugin:webview|create_webview_window': ({ options }) => void (open = [...open, options.label]),
      },
    })
    await click('login-agreement-service')
    const [created] = view.shell.of('plugin:webview|create_webview_window').map((r) => r.args.options)
    expect(created).toMatchObject({ label: 'modal-serviceAgreement', title: '奎洛 用户协议', width: 960, height: 720, resizable: false, parent: 'main' })
    expect(created.url).toBe(`${location.origin}/h5/page/user_agreement`)
    expect($('login-child-overlay').id).toBe('zq-windows-login-child-overlay')

    open = ['main']
    await vi.advanceTimersByTimeAsync(400)
    expect($('login-child-overlay')).toBeNull()
    expect(view.shell.commands()).toContain('plugin:window|set_focus')
  })

  // platform × sign-in view: the close behaviour the shell is told, and the blocking layer
  // while an agreement window is open.
  it.each([
    ['Windows', { userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', platform: 'Win32' }, [], 'zq-windows-login-child-overlay', '--layer-blocker'],
    [
      'macOS',
      { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', platform: 'MacIntel' },
      ['exit'],
      'zq-policy-modal-overlay',
      '--layer-policy-blocker',
    ],
  ])("on %s: the close behaviour and the agreement window's blocking layer", async (_, nav, behaviors, overlayId, layer) => {
    vi.stubGlobal('navigator', { ...nav, userAgentData: undefined })
    try {
      let open = ['main']
      await start({
        stored: { protocol_agreed: '1' },
        remembered: [record('demo')],
        shell: {
          'plugin:window|get_all_windows': () => open,
          'plugin:webview|create_webview_window': ({ options }) => void (open = [...open, options.label]),
        },
      })
      expect(view.shell.of('set_main_window_close_behavior').map((r) => r.args.behavior)).toEqual(behaviors)
      await click('login-agreement-service')
      const overlay = $('login-child-overlay')
      expect(overlay.id).toBe(overlayId)
      expect(overlay.style.zIndex).toBe(`var(${layer})`)
      // The agreement window goes, and the layer with it.
      open = ['main']
      await vi.waitFor(() => expect($('login-child-overlay')).toBeNull())
    } finally {
      vi.unstubAllGlobals()
    }
  })

  it('opens the agreement in the browser when its window cannot be made', async () => {
    await start({
      stored: { protocol_agreed: '1' },
      remembered: [record('demo')],
      shell: {
        'plugin:webview|create_webview_window': () => {
          throw new Error('no window')
        },
      },
    })
    await click('login-agreement-privacy')
    expect(view.shell.of('plugin:opener|open_url').map((r) => r.args.url)).toEqual([`${location.origin}/h5/page/privacy_policy`])
    expect($('login-child-overlay')).toBeNull()
  })

  it('opens the forgot-password window at its own address and size', async () => {
    await start({ remembered: [record('demo')] })
    await click('login-forgot')
    const [created] = view.shell.of('plugin:webview|create_webview_window').map((r) => r.args.options)
    expect(created).toMatchObject({
      label: 'modal-forgot-password',
      url: '/forgot-password?forgotPopup=1',
      title: '奎洛 忘记密码',
      width: 380,
      height: 620,
      minWidth: 380,
      minHeight: 620,
      resizable: false,
      decorations: false,
      backgroundColor: '#F8FAFC',
    })
    expect(view.events).toEqual([])
  })

  it.each([
    ['closes the first child window open', ['main', 'modal-serviceAgreement', 'modal-forgot-password'], 'plugin:window|close', 'modal-forgot-password'],
    ['exits with none open', ['main'], 'plugin:process|exit', undefined],
  ])('Escape %s', async (_, open, command, label) => {
    await start({ shell: { 'plugin:window|get_all_windows': () => open } })
    press(document.body, 'Escape', { repeat: true })
    await flush()
    expect(view.shell.of((cmd) => cmd === 'plugin:window|close' || cmd === 'plugin:process|exit')).toEqual([])
    press(document.body, 'Escape')
    await flush()
    expect(view.shell.of((cmd) => cmd === 'plugin:window|close' || cmd === 'plugin:process|exit').map((r) => [r.cmd, r.args.label])).toEqual([[command, label]])
  })

  it('turns its close request into the exit', async () => {
    await start()
    window.__QUILLO_IPC__.deliver({ kind: 'event', event: 'window:close-requested', payload: { label: 'main' } })
    await flush()
    expect(view.shell.of('plugin:process|exit').map((r) => r.args)).toEqual([{ code: 0 }])
    expect(view.shell.commands()).not.toContain('plugin:window|destroy')
  })

  it('offers the way back while adding an account', async () => {
    await start({ props: { addAccount: true } })
    await click('login-cancel-add')
    expect(view.events).toEqual([['cancel-add-account']])
  })
})
