import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { encodeRuntimeSecret } from '../runtimeSecret.js'
import { installFakeShell, removeFakeShell } from '../../test/fakeShell.js'

const PAYLOAD = encodeRuntimeSecret(JSON.stringify({ baseUrls: ['http://127.0.0.1:18080'], windowsClientId: 'win' }))

let mounted

function shellFor(label, extra = {}) {
  return installFakeShell({
    label,
    handlers: {
      list_auth_storage_entries: () => [{ key: 'ui_theme_mode', value: 'dark' }],
      load_runtime_secret_payload: () => PAYLOAD,
      'plugin:window|inner_size': () => ({ width: 320, height: 530 }),
      'plugin:window|scale_factor': () => 1,
      ...extra,
    },
  })
}

async function start(url) {
  history.replaceState(null, '', url)
  document.body.innerHTML = '<div id="app"></div>'
  vi.resetModules()
  const { bootstrap } = await import('../bootstrap.js')
  const { startupHooks, configureStartupHooks } = await import('../startupHooks.js')
  return { bootstrap, startupHooks, configureStartupHooks }
}

// The splash asks for its animation; these tests have no asset server.
beforeEach(() => vi.stubGlobal('fetch', () => Promise.reject(new Error('no asset server'))))

afterEach(() => {
  vi.unstubAllGlobals()
  mounted?.unmount()
  mounted = undefined
  removeFakeShell()
  vi.useRealTimers()
  document.body.innerHTML = ''
  delete document.body.dataset.bridgeReady
})

describe('bootstrap', () => {
  it('loads storage, then the configuration, then sizes the window, then mounts', async () => {
    const shell = shellFor('main')
    const { bootstrap, configureStartupHooks } = await start('/index.html')
    configureStartupHooks({ runStartupGate: () => new Promise(() => {}) })
    const { vueRoot } = await import('../vueRoot.js')
    const { default: MainApp } = await import('../MainApp.vue')
    const ok = await bootstrap({ prepare: async () => (target) => (mounted = vueRoot(MainApp)(target)) })
    expect(ok).toBe(true)
    expect(document.body.dataset.bridgeReady).toBe('1')
    const cmds = shell.commands()
    expect(cmds.indexOf('list_auth_storage_entries')).toBeLessThan(cmds.indexOf('load_runtime_secret_payload'))
    expect(cmds.indexOf('load_runtime_secret_payload')).toBeLessThan(cmds.indexOf('plugin:window|set_size'))
    // The main window starts behind the splash, with the stored theme applied.
    expect(document.querySelector('.splash-overlay .startup-splash')).not.toBeNull()
    expect(document.querySelector('.startup-splash-hint').textContent).toBe('正在启动...')
    expect(document.documentElement.getAttribute('data-ui-theme-resolved')).toBe('dark')
    expect(document.title).toBe('奎洛 - 登录')
    const prevented = !document.dispatchEvent(new Event('contextmenu', { cancelable: true }))
    expect(prevented).toBe(true)
  })

  it('leaves the window empty when the configuration cannot be read', async () => {
    shellFor('main', { load_runtime_secret_payload: () => 'zz' })
    const { bootstrap } = await start('/index.html')
    const mount = vi.fn()
    expect(await bootstrap({ prepare: async () => mount })).toBe(false)
    expect(mount).not.toHaveBeenCalled()
    expect(document.body.dataset.bridgeReady).toBeUndefined()
  })

  it('reports a failed mount instead of rejecting', async () => {
    shellFor('main')
    const { bootstrap } = await start('/index.html')
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    const failure = new Error('mount failed')
    expect(
      await bootstrap({
        prepare: async () => () => {
          throw failure
        },
      }),
    ).toBe(false)
    expect(logged).toHaveBeenCalledWith(expect.any(String), failure)
    expect(document.body.dataset.bridgeReady).toBeUndefined()
    logged.mockRestore()
  })

  it("mounts the window's root only once its areas are installed and, in a page marked for tests, the spine's back doors", async () => {
    const shell = shellFor('main')
    const { bootstrap } = await start('/index.html')
    window.__QUILLO_E2E__ = true
    try {
      let finishAreas
      const areas = new Promise((resolve) => (finishAreas = resolve))
      const mount = vi.fn(() => expect(window.__quilloSpine).toBeDefined())
      const started = bootstrap({ prepare: () => areas })
      // The spine's own steps are done long before the areas arrive.
      await vi.waitFor(() => expect(shell.commands()).toContain('plugin:window|set_size'))
      expect(mount).not.toHaveBeenCalled()
      finishAreas(mount)
      expect(await started).toBe(true)
      expect(mount).toHaveBeenCalledTimes(1)
      expect(mount).toHaveBeenCalledWith(document.getElementById('app'))
    } finally {
      delete window.__QUILLO_E2E__
      delete window.__quilloSpine
    }
  })

  it('leaves the window empty when its areas cannot be loaded', async () => {
    shellFor('main')
    const { bootstrap } = await start('/index.html')
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(await bootstrap({ prepare: () => Promise.reject(new Error('chunk failed')) })).toBe(false)
    expect(document.getElementById('app').childNodes).toHaveLength(0)
    expect(document.body.dataset.bridgeReady).toBeUndefined()
    logged.mockRestore()
  })
})

describe('root view', () => {
  // The mount a window's module gives its root: Vue's for MainApp.vue and PopupApp.vue,
  // plain DOM for the tray's popup (plainPopupRoot.js).
  async function windowMount(rootFile) {
    if (rootFile === 'plainPopupRoot.js') return (await import('../plainPopupRoot.js')).mountPlainPopup
    const { vueRoot } = await import('../vueRoot.js')
    return vueRoot((await import(`../${rootFile}`)).default)
  }

  // rootFile: the window's root (above); register(views): the test's views and overlays,
  // before the root mounts.
  async function mountRoot(rootFile, label, url, hooks, register) {
    const shell = shellFor(label)
    const { configureStartupHooks } = await start(url)
    if (hooks) configureStartupHooks(hooks)
    if (register) register(await import('../viewRegistry.js'))
    mounted = (await windowMount(rootFile))(document.getElementById('app'))
    return shell
  }

  // A view or overlay that hands the test its properties and a way to raise its events.
  function probe(name, emits = []) {
    // mounts: the start data each mount was handed.
    const seen = { mounts: [] }
    const component = defineComponent({
      name,
      props: { view: { type: String, default: '' }, root: { type: Object, default: null }, initialCaptcha: { type: Object, default: null } },
      emits,
      setup(props, { emit }) {
        seen.props = props
        seen.mounts.push({ initialCaptcha: props.initialCaptcha })
        seen.emit = emit
        return () => h('p', { class: name })
      },
    })
    return { component, seen }
  }

  // A view drawn without Vue, as the tray's: its module's mount(target, { view }).
  const plainProbe = (name) => ({
    mount(target) {
      const element = document.createElement('p')
      element.className = name
      target.append(element)
      return () => element.remove()
    },
  })

  const appView = () => document.documentElement.getAttribute('data-app-view')

  it.each([
    ['PopupApp.vue', 'modal-settings', '/?settingsPopup=1', 'settings-popup', '奎洛 - 设置'],
    ['plainPopupRoot.js', 'message-attention-popup', '/?notifyPopup=1', 'notify-popup', '奎洛 - 消息提醒'],
  ])('shows a popup view at once, without the splash, and probes the server lines once (%s)', async (rootFile, label, url, view, title) => {
    const probeLinesForPopup = vi.fn(async () => {})
    await mountRoot(rootFile, label, url, { probeLinesForPopup })
    expect(document.querySelector('.splash-overlay')).toBeNull()
    expect(document.querySelector('.app-shell').classList.contains(view)).toBe(true)
    expect(document.title).toBe(title)
    expect(document.documentElement.getAttribute('data-app-view')).toBe(view)
    expect(probeLinesForPopup).toHaveBeenCalledTimes(1)
  })

  it("applies the stored theme and font scale in the tray's popup, drawn without Vue", async () => {
    shellFor('message-attention-popup', {
      list_auth_storage_entries: () => [
        { key: 'ui_theme_mode', value: 'dark' },
        { key: 'ui_font_scale', value: '1.3' },
      ],
    })
    const { bootstrap } = await start('/?notifyPopup=1')
    const { registerView } = await import('../viewRegistry.js')
    registerView('notify-popup', async () => plainProbe('probe-tray'))
    const { mountPlainPopup } = await import('../plainPopupRoot.js')
    expect(await bootstrap({ prepare: async () => (target) => (mounted = mountPlainPopup(target)) })).toBe(true)
    await vi.waitFor(() => expect(document.querySelector('.app-shell.notify-popup .probe-tray')).not.toBeNull())
    const root = document.documentElement
    expect([root.getAttribute('data-ui-theme-resolved'), root.getAttribute('data-ui-font-scale')]).toEqual(['dark', '1.30'])
    expect(root.style.getPropertyValue('--theme-surface-bg')).not.toBe('')
  })

  it.each([
    ['login', '奎洛 - 登录', 0],
    ['home', '奎洛 - 陪练开黑游戏服务平台', 1],
  ])('keeps the splash at least 1200 ms before the gate result %s shows', async (result, title, homeClasses) => {
    vi.useFakeTimers()
    await mountRoot('MainApp.vue', 'main', '/index.html', { runStartupGate: async () => result })
    await vi.advanceTimersByTimeAsync(1100)
    expect(document.querySelector('.splash-overlay')).not.toBeNull()
    await vi.advanceTimersByTimeAsync(300)
    expect(document.querySelector('.splash-overlay')).toBeNull()
    expect(document.documentElement.getAttribute('data-app-view')).toBe(result)
    expect(document.title).toBe(title)
    expect(document.querySelectorAll('.app-shell.home')).toHaveLength(homeClasses)
  })

  it('asks for the consent first, then runs the gate, whose retry question is the root confirmation', async () => {
    let agree
    const gate = vi.fn(async (setHint, askRetry) => ((await askRetry()) ? 'home' : 'login'))
    const confirm = vi.fn(async () => true)
    await mountRoot('MainApp.vue', 'main', '/index.html', {
      ensurePrivacyConsent: () => new Promise((resolve) => (agree = resolve)),
      runStartupGate: gate,
      confirm,
    })
    // The consent is being asked: the gate had its chance to run too early.
    await vi.waitFor(() => expect(agree).toBeTypeOf('function'))
    expect(gate).not.toHaveBeenCalled()
    agree()
    await vi.waitFor(() => expect(gate).toHaveBeenCalledTimes(1))
    expect(confirm).toHaveBeenCalledWith({ title: '网络线路不可用', message: '当前网络线路不可用，是否重试？', confirmText: '重试' })
  })

  it.each([
    ['login', [{ initialCaptcha: { uuid: 'c1' } }], []],
    ['home', [], [{ initialCaptcha: null }]],
  ])('mounts the main window’s view only once the consent and the gate chose it (gate %s)', async (result, loginMounts, homeMounts) => {
    vi.useFakeTimers()
    const login = probe('probe-login')
    const home = probe('probe-home')
    let agree
    await mountRoot(
      'MainApp.vue',
      'main',
      '/index.html',
      {
        ensurePrivacyConsent: () => new Promise((resolve) => (agree = resolve)),
        runStartupGate: async () => result,
        prepareLoginView: async () => ({ initialCaptcha: { uuid: 'c1' } }),
      },
      (views) => {
        views.registerView('login', async () => login.component)
        views.registerView('home', async () => home.component)
      },
    )
    await vi.advanceTimersByTimeAsync(2000)
    expect([login.seen.mounts, home.seen.mounts]).toEqual([[], []])
    expect(appView()).toBe('login')
    agree()
    await vi.advanceTimersByTimeAsync(1400)
    expect(document.querySelector('.splash-overlay')).toBeNull()
    expect(appView()).toBe(result)
    expect([login.seen.mounts, home.seen.mounts]).toEqual([loginMounts, homeMounts])
  })

  it('loads the sign-in data once, from when the gate knew its answer, and counts the splash from there', async () => {
    vi.useFakeTimers()
    const login = probe('probe-login')
    const prepareLoginView = vi.fn(async () => ({ initialCaptcha: { uuid: 'early' } }))
    const runStartupGate = async (setHint, askRetry, onLoginCertain) => {
      onLoginCertain()
      await new Promise((resolve) => setTimeout(resolve, 300))
      return 'login'
    }
    await mountRoot('MainApp.vue', 'main', '/index.html', { runStartupGate, prepareLoginView }, (views) =>
      views.registerView('login', async () => login.component),
    )
    await vi.advanceTimersByTimeAsync(1200 + 140 + 50)
    expect(document.querySelector('.splash-overlay')).toBeNull()
    expect(appView()).toBe('login')
    expect(prepareLoginView).toHaveBeenCalledTimes(1)
    expect(login.seen.props.initialCaptcha).toEqual({ uuid: 'early' })
  })

  it("hands the overlays the root and the sign-in view its start data, and follows the views' events", async () => {
    vi.useFakeTimers()
    const overlay = probe('probe-overlay')
    const login = probe('probe-login', ['login-success'])
    const home = probe('probe-home', ['logout'])
    await mountRoot(
      'MainApp.vue',
      'main',
      '/index.html',
      { runStartupGate: async () => 'login', prepareLoginView: async () => ({ initialCaptcha: { uuid: 'c1' } }) },
      (views) => {
        views.registerOverlay('probe', async () => overlay.component)
        views.registerView('login', async () => login.component)
        views.registerView('home', async () => home.component)
      },
    )
    await vi.advanceTimersByTimeAsync(10)
    const root = overlay.seen.props.root
    expect(root.started).toBe(false)
    await vi.advanceTimersByTimeAsync(1400)
    expect(root).toMatchObject({ started: true, view: 'login' })
    expect(login.seen.props.initialCaptcha).toEqual({ uuid: 'c1' })

    login.seen.emit('login-success')
    await vi.advanceTimersByTimeAsync(10)
    expect(appView()).toBe('home')
    expect(root.view).toBe('home')

    home.seen.emit('logout')
    await vi.advanceTimersByTimeAsync(10)
    expect(document.querySelector('.splash-overlay .startup-splash-hint').textContent).toBe('正在加载登录配置...')
    await vi.advanceTimersByTimeAsync(300 + 140)
    expect(document.querySelector('.splash-overlay')).toBeNull()
    expect(appView()).toBe('login')
  })

  // platform × sign-in success: the close behaviour the main window keeps while signed in.
  it.each([
    ['Windows', { userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', platform: 'Win32' }, []],
    ['macOS', { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', platform: 'MacIntel' }, ['hide']],
  ])('on %s a sign-in sets the close behaviour it keeps', async (_, nav, behaviors) => {
    vi.stubGlobal('navigator', { ...nav, userAgentData: undefined })
    vi.useFakeTimers()
    const login = probe('probe-login', ['login-success'])
    const shell = await mountRoot(
      'MainApp.vue',
      'main',
      '/index.html',
      { runStartupGate: async () => 'login', prepareLoginView: async () => ({}) },
      (views) => {
        views.registerView('login', async () => login.component)
        views.registerView('home', async () => probe('probe-home').component)
      },
    )
    await vi.advanceTimersByTimeAsync(1500)
    expect(shell.of('set_main_window_close_behavior')).toEqual([])
    login.seen.emit('login-success')
    await vi.advanceTimersByTimeAsync(10)
    expect(appView()).toBe('home')
    expect(shell.of('set_main_window_close_behavior').map((request) => request.args.behavior)).toEqual(behaviors)
  })

  it("lets the overlays add to the views' properties and events, and holds the view back while they switch", async () => {
    vi.useFakeTimers()
    const overlay = probe('probe-overlay')
    const login = probe('probe-login', ['login-success', 'cancel-add-account'])
    const home = probe('probe-home', ['lock-screen'])
    await mountRoot('MainApp.vue', 'main', '/index.html', { runStartupGate: async () => 'login' }, (views) => {
      views.registerOverlay('probe', async () => overlay.component)
      views.registerView('login', async () => login.component)
      views.registerView('home', async () => home.component)
    })
    await vi.advanceTimersByTimeAsync(1400)
    const root = overlay.seen.props.root
    const heard = []
    root.onViewEvent('login-success', () => heard.push(['added', root.view]))
    const stop = root.onViewEvent('cancel-add-account', () => heard.push(['cancel']))
    root.setViewProps('login', { addAccount: true })
    await vi.advanceTimersByTimeAsync(10)
    expect(login.seen.props.view).toBe('login')
    expect(document.querySelector('.probe-login')).not.toBeNull()
    expect(login.seen.emit).toBeDefined()
    login.seen.emit('cancel-add-account')
    stop()
    login.seen.emit('cancel-add-account')
    login.seen.emit('login-success')
    await vi.advanceTimersByTimeAsync(10)
    // The overlay's listener runs before the root's own step.
    expect(heard).toEqual([['cancel'], ['added', 'login']])
    expect(appView()).toBe('home')

    root.setSwitching(true)
    root.showSplash('正在切换账号...')
    await vi.advanceTimersByTimeAsync(10)
    expect(document.querySelector('.probe-home')).toBeNull()
    expect(document.querySelector('.splash-overlay .startup-splash-hint').textContent).toBe('正在切换账号...')
    const finished = root.finishToView('home', Date.now(), 300)
    root.setSwitching(false)
    await vi.advanceTimersByTimeAsync(300 + 140)
    await finished
    expect(document.querySelector('.splash-overlay')).toBeNull()
    expect(document.querySelector('.probe-home')).not.toBeNull()
  })

  it.each([
    ['PopupApp.vue', 'modal-settings', '/?settingsPopup=1', 'settings-popup', () => probe('probe-settings').component],
    ['plainPopupRoot.js', 'message-attention-popup', '/?notifyPopup=1', 'notify-popup', () => plainProbe('probe-settings')],
  ])('keeps a popup empty while the lock is on, until the lock ends (%s)', async (rootFile, label, url, view, viewModule) => {
    installFakeShell({
      label,
      handlers: {
        list_auth_storage_entries: () => [
          { key: 'lock_screen_enabled', value: '1' },
          { key: 'lock_screen_password', value: '{"alg":"PBKDF2-SHA256"}' },
        ],
        load_runtime_secret_payload: () => PAYLOAD,
      },
    })
    const { bootstrap } = await start(url)
    const views = await import('../viewRegistry.js')
    views.registerView(view, async () => viewModule())
    const mount = await windowMount(rootFile)
    await bootstrap({ prepare: async () => (target) => (mounted = mount(target)) })
    await vi.waitFor(() => expect(document.querySelector('[data-testid="locked-out"]')).not.toBeNull())
    expect(document.querySelector('[data-testid="locked-out"]').dataset.view).toBe(view)
    expect(document.querySelector('.probe-settings')).toBeNull()
    window.__QUILLO_IPC__.deliver({ kind: 'event', event: 'zq:lock-state-changed', payload: { locked: false } })
    await vi.waitFor(() => expect(document.querySelector('.probe-settings')).not.toBeNull())
    expect(document.querySelector('[data-testid="locked-out"]')).toBeNull()
    window.__QUILLO_IPC__.deliver({ kind: 'event', event: 'zq:lock-state-changed', payload: { locked: true } })
    await vi.waitFor(() => expect(document.querySelector('.probe-settings')).toBeNull())
  })

  it('lays no overlay over a popup, and closes the forgot-password window on its return to the sign-in', async () => {
    const overlay = probe('probe-overlay')
    const forgot = probe('probe-forgot', ['back-login'])
    const shell = await mountRoot('PopupApp.vue', 'modal-forgot-password', '/forgot-password?forgotPopup=1', null, (views) => {
      views.registerOverlay('probe', async () => overlay.component)
      views.registerView('forgot-password', async () => forgot.component)
    })
    await vi.waitFor(() => expect(forgot.seen.emit).toBeDefined())
    expect(document.querySelector('.probe-overlay')).toBeNull()
    forgot.seen.emit('back-login')
    await vi.waitFor(() => expect(shell.of('plugin:window|close')).toHaveLength(1))
    expect(appView()).toBe('forgot-password')
  })
})
