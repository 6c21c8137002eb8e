import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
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
    const { createApp } = await import('vue')
    const { default: App } = await import('../App.vue')
    const ok = await bootstrap({ mount: () => (mounted = createApp(App)).mount('#app') })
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
    expect(await bootstrap({ mount })).toBe(false)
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
        mount: () => {
          throw failure
        },
      }),
    ).toBe(false)
    expect(logged).toHaveBeenCalledWith(expect.any(String), failure)
    expect(document.body.dataset.bridgeReady).toBeUndefined()
    logged.mockRestore()
  })
})

describe('root view', () => {
  async function mountRoot(label, url, hooks) {
    shellFor(label)
    const { configureStartupHooks } = await start(url)
    if (hooks) configureStartupHooks(hooks)
    const { createApp } = await import('vue')
    const { default: App } = await import('../App.vue')
    mounted = createApp(App)
    mounted.mount('#app')
  }

  it('shows a popup view at once, without the splash', async () => {
    await mountRoot('modal-settings', '/?settingsPopup=1')
    expect(document.querySelector('.splash-overlay')).toBeNull()
    expect(document.querySelector('.app-shell').classList.contains('settings-popup')).toBe(true)
    expect(document.title).toBe('奎洛 - 设置')
    expect(document.documentElement.getAttribute('data-app-view')).toBe('settings-popup')
  })

  it.each([
    ['login', '奎洛 - 登录', 0],
    ['home', '奎洛 - 陪练开黑游戏服务平台', 1],
  ])('keeps the splash at least 1200 ms before the gate result %s shows', async (result, title, homeClasses) => {
    vi.useFakeTimers()
    await mountRoot('main', '/index.html', { runStartupGate: async () => result })
    await vi.advanceTimersByTimeAsync(1100)
    expect(document.querySelector('.splash-overlay')).not.toBeNull()
    await vi.advanceTimersByTimeAsync(300)
    expect(document.querySelector('.splash-overlay')).toBeNull()
    expect(document.documentElement.getAttribute('data-app-view')).toBe(result)
    expect(document.title).toBe(title)
    expect(document.querySelectorAll('.app-shell.home')).toHaveLength(homeClasses)
  })
})
