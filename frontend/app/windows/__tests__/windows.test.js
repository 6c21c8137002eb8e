import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell, settle } from '../../../test/fakeShell.js'

async function load(url = '/index.html') {
  history.replaceState(null, '', url)
  vi.resetModules()
  const storage = await import('../../storage.js')
  await storage.initStorage()
  return { ...(await import('../kinds.js')), ...(await import('../index.js')), storage: storage.storage }
}

const windowOps = (shell) =>
  shell.requests
    .filter((r) => r.cmd.startsWith('plugin:window|') || r.cmd.startsWith('plugin:webview|') || !r.cmd.includes('|'))
    .filter((r) => r.cmd !== 'list_auth_storage_entries')
    .map((r) => [r.cmd.replace(/^plugin:/, ''), r.args.value ?? r.args.label ?? r.args.options?.label ?? null])

afterEach(() => {
  removeFakeShell()
  vi.useRealTimers()
})

describe('window kinds and titles', () => {
  it.each([
    ['', 'login-main', 'login'],
    ['?settingsPopup=1', 'settings-popup', 'settings-popup'],
    ['?notifyPopup=1&forgotPopup=1', 'forgot-popup', 'forgot-password'],
    ['?aboutPopup=true&avatarPickerPopup=1', 'avatar-picker-popup', 'avatar-picker-popup'],
    ['?profileEditPopup=0', 'login-main', 'login'],
    ['?notifyPopup=1', 'notify-popup', 'notify-popup'],
  ])('the query "%s" is window kind %s', async (query, kind, view) => {
    const { detectWindowKindFromLocation, initialViewOfKind } = await load()
    expect(detectWindowKindFromLocation({ search: query })).toBe(kind)
    expect(initialViewOfKind(kind)).toBe(view)
  })

  it('builds titles with the prefix and the trimmed name', async () => {
    const { buildAppPageTitle, buildAppHomeTitle, pageTitleForView } = await load()
    expect(buildAppPageTitle('  设置 ')).toBe('奎洛 - 设置')
    expect(buildAppPageTitle('   ')).toBe('奎洛')
    expect(buildAppHomeTitle()).toBe('奎洛 - 陪练开黑游戏服务平台')
    expect(pageTitleForView('forgot-password')).toBe('奎洛 - 忘记密码')
  })
})

describe('window kind records', () => {
  it('open every popup at an address its page reads as its own kind, under a label of its own', async () => {
    const { WINDOW_KINDS, DESKTOP_POPUP_LABELS, detectWindowKindFromLocation, popupDefinition } = await load()
    const popups = WINDOW_KINDS.filter((record) => record.popup)
    expect(Object.keys(DESKTOP_POPUP_LABELS)).toEqual(['settings', 'about', 'profileEdit', 'avatarPicker'])
    for (const record of popups) {
      const definition = popupDefinition(record.popup.name)
      expect(detectWindowKindFromLocation(new URL(definition.url, 'app://localhost'))).toBe(record.kind)
      expect(definition.label).toBe(DESKTOP_POPUP_LABELS[record.popup.name])
    }
    const labels = WINDOW_KINDS.map((record) => record.label).filter(Boolean)
    expect(new Set(labels).size).toBe(labels.length)
    expect(popupDefinition('nonesuch')).toBeNull()
    // Each popup's window carries its page's title from the start.
    expect(popups.map((record) => popupDefinition(record.popup.name).title)).toEqual(['奎洛 - 设置', '奎洛 - 关于我们', '奎洛 - 编辑资料', '奎洛 - 修改头像'])
  })

  it.each([
    ['login', '奎洛 - 登录', 'close-only', false],
    ['home', '奎洛 - 陪练开黑游戏服务平台', 'full', true],
    ['settings-popup', '奎洛 - 设置', 'full', true],
    ['forgot-password', '奎洛 - 忘记密码', 'close-only', false],
    ['notify-popup', '奎洛 - 消息提醒', null, true],
    ['register', '奎洛', 'close-only', false],
  ])('frame the view %s', async (view, title, controls, viewClass) => {
    const { pageTitleForView, viewFrame } = await load()
    expect([pageTitleForView(view), viewFrame(view).controls, viewFrame(view).viewClass]).toEqual([title, controls, viewClass])
  })

  it.each([
    ['login-main', false],
    ['forgot-popup', true],
    ['avatar-picker-popup', true],
    ['notify-popup', false],
  ])('lets Escape close %s: %s', async (kind, closes) => {
    const { escapeClosesWindow } = await load()
    expect(escapeClosesWindow(kind)).toBe(closes)
  })
})

describe('workspace size', () => {
  it.each([
    ['a valid stored size, rounded', '{"width":1200.4,"height":800.6}', { width: 1200, height: 801 }],
    ['979 x 900', '{"width":979,"height":900}', null],
    ['a missing height', '{"width":1200}', null],
    ['numbers as texts', '{"width":"1200","height":"800"}', null],
    ['the array form', '[1200, 800]', null],
    ['text that is not JSON', '{width', null],
  ])('reads %s', async (_, stored, expected) => {
    const { readPersistedWindowSize } = await load()
    expect(readPersistedWindowSize(() => stored)).toEqual(expected)
  })

  it.each([
    ['no monitor', null, { width: 1440, height: 900 }],
    [
      '1920 x 1040 at scale 1',
      { scaleFactor: 1, size: { width: 1920, height: 1080 }, workArea: { size: { width: 1920, height: 1040 } } },
      { width: 1440, height: 900 },
    ],
    [
      '1920 x 1040 at scale 2',
      { scaleFactor: 2, size: { width: 1920, height: 1080 }, workArea: { size: { width: 1920, height: 1040 } } },
      { width: 980, height: 680 },
    ],
    ['1366 x 728 without a work area', { scaleFactor: 1, size: { width: 1366, height: 728 } }, { width: 1256, height: 680 }],
    ['a scale of 0', { scaleFactor: 0, size: { width: 800, height: 600 } }, { width: 1440, height: 900 }],
  ])('defaults for %s', async (_, monitor, expected) => {
    const { defaultHomeWindowSize } = await load()
    expect(defaultHomeWindowSize(monitor)).toEqual(expected)
  })

  it('switches the main window to the workspace size and back to the sign-in size', async () => {
    const shell = installFakeShell({
      handlers: {
        list_auth_storage_entries: () => [{ key: 'ui_main_window_size_', value: '{"width":1300,"height":760}' }],
        'plugin:window|inner_size': () => ({ width: 1300, height: 760 }),
        'plugin:window|scale_factor': () => 1,
      },
    })
    const { applyMainWindowView } = await load()
    await applyMainWindowView('home')
    expect(document.title).toBe('奎洛 - 陪练开黑游戏服务平台')
    expect(document.documentElement.getAttribute('data-app-view')).toBe('home')
    expect(windowOps(shell)).toEqual([
      ['window|set_decorations', false],
      ['window|set_resizable', true],
      ['window|set_min_size', { width: 980, height: 680 }],
      ['window|center', { width: 1300, height: 760 }],
    ])
    shell.requests.length = 0
    await applyMainWindowView('login')
    expect(windowOps(shell)).toEqual([
      ['window|inner_size', 'main'],
      ['window|scale_factor', 'main'],
      ['window|set_resizable', false],
      ['window|set_min_size', { width: 320, height: 530 }],
      ['window|center', { width: 320, height: 530 }],
      ['window|set_decorations', false],
      ['window|set_shadow', true],
      ['apply_windows_rounded_corners', null],
    ])
  })

  it('stores one size 120 ms after a burst of resizes and never one below the minimum', async () => {
    const shell = installFakeShell({ handlers: { list_auth_storage_entries: () => [], 'plugin:window|scale_factor': () => 2 } })
    const { installWorkspaceWindowSizing } = await load()
    vi.useFakeTimers()
    const stop = installWorkspaceWindowSizing()
    await vi.advanceTimersByTimeAsync(0)
    const resize = async (width, height) => {
      window.__QUILLO_IPC__.deliver({ kind: 'event', event: 'window:resized', payload: { label: 'main', width: width * 2, height: height * 2 } })
      await vi.advanceTimersByTimeAsync(10)
    }
    for (let step = 1; step <= 10; step++) await resize(1200 + step * 10, 800)
    await vi.advanceTimersByTimeAsync(200)
    await resize(900, 800)
    await vi.advanceTimersByTimeAsync(200)
    expect(shell.of('set_auth_storage_value').map((r) => r.args)).toEqual([{ key: 'ui_main_window_size_', value: '{"width":1300,"height":800}' }])
    stop()
  })
})

describe('window profiles', () => {
  it.each([
    ['the sign-in window already at its size (within 2 px)', '/index.html', { width: 321, height: 532 }, false],
    ['the sign-in window at a workspace size', '/index.html', { width: 1440, height: 900 }, true],
    ['a popup', '/?aboutPopup=1', { width: 840, height: 840 }, true],
  ])('centres %s: %s', async (_, url, innerSize, centred) => {
    const shell = installFakeShell({
      label: 'w',
      handlers: {
        list_auth_storage_entries: () => [],
        'plugin:window|inner_size': () => innerSize,
        'plugin:window|scale_factor': () => 1,
        'plugin:window|set_shadow': () => Promise.reject(new Error('no shadow here')),
      },
    })
    const { applyCurrentWindowProfile } = await load(url)
    await applyCurrentWindowProfile()
    expect(shell.commands()).toContain('apply_windows_rounded_corners')
    expect(shell.commands().includes('plugin:window|center')).toBe(centred)
  })

  it('leaves the message popup to its own service', async () => {
    const shell = installFakeShell({ label: 'message-attention-popup' })
    const { applyCurrentWindowProfile } = await load('/?notifyPopup=1')
    await applyCurrentWindowProfile()
    expect(shell.commands()).toEqual(['list_auth_storage_entries'])
  })
})

describe('popups', () => {
  it('creates a popup under its label, then focuses the same window when opened again', async () => {
    const windows = ['main']
    const shell = installFakeShell({
      handlers: {
        list_auth_storage_entries: () => [],
        'plugin:window|get_all_windows': () => [...windows],
        'plugin:webview|create_webview_window': ({ options }) => void windows.push(options.label),
        bring_window_to_front: () => true,
      },
    })
    const { openDesktopPopup } = await load()
    await openDesktopPopup('settings')
    const create = shell.of('plugin:webview|create_webview_window')
    expect(create).toHaveLength(1)
    expect(create[0].args.options).toEqual({
      label: 'modal-settings',
      title: '奎洛 - 设置',
      url: '/?settingsPopup=1',
      width: 840,
      height: 840,
      minWidth: 840,
      minHeight: 600,
      resizable: true,
      minimizable: true,
      maximizable: true,
      closable: true,
      decorations: false,
      transparent: false,
      center: true,
      visible: true,
      focus: true,
    })
    shell.requests.length = 0
    await openDesktopPopup('settings')
    expect(shell.of('plugin:webview|create_webview_window')).toHaveLength(0)
    expect(windowOps(shell).slice(1)).toEqual([
      ['window|set_resizable', true],
      ['window|set_size', { width: 840, height: 840 }],
      ['window|set_min_size', { width: 840, height: 600 }],
      ['window|set_decorations', false],
      ['bring_window_to_front', 'modal-settings'],
    ])
  })

  it('gives the profile editor an opaque background from the theme', async () => {
    const shell = installFakeShell({ handlers: { list_auth_storage_entries: () => [], 'plugin:window|get_all_windows': () => ['main'] } })
    const { openDesktopPopup } = await load()
    document.documentElement.style.setProperty('--theme-surface-bg', '#27384d')
    await openDesktopPopup('profileEdit')
    document.documentElement.style.removeProperty('--theme-surface-bg')
    const options = shell.of('plugin:webview|create_webview_window')[0].args.options
    expect(options).toMatchObject({
      label: 'modal-profile-edit',
      width: 860,
      height: 720,
      minWidth: 760,
      minHeight: 640,
      resizable: false,
      minimizable: false,
      maximizable: false,
      transparent: false,
      backgroundColor: '#27384d',
    })
  })

  it('raises a window itself when the shell cannot bring it to the front', async () => {
    const shell = installFakeShell({ handlers: { list_auth_storage_entries: () => [], bring_window_to_front: () => false } })
    const { focusDesktopPopup } = await load()
    const { getCurrentWindow } = await import('../../bridge/index.js')
    vi.useFakeTimers()
    const done = focusDesktopPopup(getCurrentWindow())
    await vi.advanceTimersByTimeAsync(500)
    await done
    expect(windowOps(shell)).toEqual([
      ['bring_window_to_front', 'main'],
      ['window|unminimize', 'main'],
      ['window|show', 'main'],
      ['window|set_always_on_top', true],
      ['window|set_focus', 'main'],
      ['window|request_user_attention', 'critical'],
      ['window|set_always_on_top', false],
    ])
  })

  it('does nothing outside the shell', async () => {
    const { openDesktopPopup } = await load()
    await expect(openDesktopPopup('about')).resolves.toBeUndefined()
    await settle()
  })
})
