import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell } from '../../../test/fakeShell.js'

async function load() {
  vi.resetModules()
  const bridge = await import('../index.js')
  const plugins = await import('../plugins.js')
  await new Promise((resolve) => setTimeout(resolve, 0))
  return { bridge, plugins }
}

afterEach(() => {
  delete window.__QUILLO_IPC__
})

describe('plugin calls', () => {
  it.each([
    ['getVersion', [], 'plugin:app|version', {}],
    ['exit', [], 'plugin:process|exit', { code: 0 }],
    ['exit', [2], 'plugin:process|exit', { code: 2 }],
    ['relaunch', [], 'plugin:process|restart', {}],
    ['openUrl', ['https://example.com'], 'plugin:opener|open_url', { url: 'https://example.com' }],
    ['revealItemInDir', ['/a/b'], 'plugin:opener|reveal_item_in_dir', { path: '/a/b' }],
    [
      'ask',
      ['确定吗？', { title: '退出', kind: 'warning' }],
      'plugin:dialog|ask',
      { message: '确定吗？', title: '退出', kind: 'warning', okLabel: null, cancelLabel: null },
    ],
    ['confirm', ['继续？', '标题'], 'plugin:dialog|confirm', { message: '继续？', title: '标题', kind: null, okLabel: null, cancelLabel: null }],
    [
      'open',
      [{ multiple: false, filters: [{ name: 'Image', extensions: ['png'] }] }],
      'plugin:dialog|open',
      { options: { multiple: false, filters: [{ name: 'Image', extensions: ['png'] }] } },
    ],
    ['save', [{ title: '保存群二维码', defaultPath: 'qr.png' }], 'plugin:dialog|save', { options: { title: '保存群二维码', defaultPath: 'qr.png' } }],
    ['mkdir', ['/c/e', { recursive: true }], 'plugin:fs|mkdir', { path: '/c/e', options: { recursive: true } }],
    ['mkdir', ['/c/e'], 'plugin:fs|mkdir', { path: '/c/e', options: { recursive: false } }],
    ['readDir', ['/c'], 'plugin:fs|read_dir', { path: '/c' }],
    ['join', ['/a', 'b', 'c.txt'], 'plugin:path|join', { paths: ['/a', 'b', 'c.txt'] }],
    ['basename', ['/a/b.png', '.png'], 'plugin:path|basename', { path: '/a/b.png', ext: '.png' }],
    ['appCacheDir', [], 'plugin:path|resolve_directory', { directory: 'AppCache', path: null }],
    ['sendNotification', ['新消息'], 'plugin:notification|notify', { options: { title: '新消息' } }],
    ['sendNotification', [{ title: 't', body: 'b' }], 'plugin:notification|notify', { options: { title: 't', body: 'b' } }],
  ])('%s(%j) sends %s', async (name, params, cmd, args) => {
    const posted = installFakeShell().requests
    const { plugins } = await load()
    await plugins[name](...params)
    expect(posted).toEqual([{ cmd, args }])
  })

  it('moves bytes as base64 both ways, large and non-ASCII ones too', async () => {
    const files = new Map()
    const posted = installFakeShell({
      reply: (request) => {
        if (request.cmd === 'plugin:fs|write_file') files.set(request.args.path, request.args.data)
        if (request.cmd === 'plugin:fs|read_file') return { ok: true, value: files.get(request.args.path) }
        return { ok: true, value: null }
      },
    }).requests
    const { plugins } = await load()
    const bytes = new Uint8Array(70000).map((_, i) => (i * 7) % 256)
    await plugins.writeFile('/c/big.bin', bytes)
    await expect(plugins.readFile('/c/big.bin')).resolves.toEqual(bytes)
    await plugins.writeFile('/c/text.txt', '群二维码')
    expect(posted[2].args.data).toBe(btoa(String.fromCharCode(...new TextEncoder().encode('群二维码'))))
    await plugins.writeFile('/c/buffer.bin', new Uint8Array([1, 2, 3]).buffer)
    expect(posted[3].args.data).toBe('AQID')
    await expect(plugins.writeFile('/c/x', 42)).rejects.toThrow(TypeError)
  })

  it('passes refusals through as the shell wrote them', async () => {
    installFakeShell({ reply: () => ({ ok: false, error: 'Not allowed to access path /etc/passwd' }) })
    const { plugins } = await load()
    await expect(plugins.readFile('/etc/passwd')).rejects.toBe('Not allowed to access path /etc/passwd')
  })
})

describe('windows', () => {
  it('creates a web view window under its label and finds windows by label', async () => {
    const posted = installFakeShell({
      reply: (request) => (request.cmd === 'plugin:window|get_all_windows' ? { ok: true, value: ['main', 'modal-settings'] } : { ok: true, value: null }),
    }).requests
    const { bridge } = await load()
    const popup = await bridge.createWebviewWindow('modal-settings', { url: '/?settingsPopup=1', width: 840, height: 840 })
    expect(popup.label).toBe('modal-settings')
    expect(posted[0]).toEqual({
      cmd: 'plugin:webview|create_webview_window',
      args: { options: { url: '/?settingsPopup=1', width: 840, height: 840, label: 'modal-settings' } },
    })
    expect((await bridge.getWindowByLabel('modal-settings')).label).toBe('modal-settings')
    expect(await bridge.getWindowByLabel('modal-about')).toBeNull()
    expect(await bridge.getWindowByLabel('main')).toBe(bridge.getCurrentWindow())
  })

  it.each([
    ['setPosition', [{ type: 'Physical', x: 10, y: 20 }], 'set_position', { type: 'Physical', x: 10, y: 20 }],
    ['setPosition', [{ type: 'Logical', x: 10, y: 20 }], 'set_position', { x: 10, y: 20 }],
    ['setSize', [{ type: 'Physical', width: 600, height: 288 }], 'set_size', { type: 'Physical', width: 600, height: 288 }],
    ['setMinSize', [null], 'set_min_size', null],
    ['setEnabled', [false], 'set_enabled', false],
    ['setTitleBarStyle', ['overlay'], 'set_title_bar_style', 'overlay'],
  ])('%s(%j) sends plugin:window|%s', async (method, params, op, value) => {
    const posted = installFakeShell().requests
    const { bridge } = await load()
    await bridge.getCurrentWindow()[method](...params)
    expect(posted).toEqual([{ cmd: `plugin:window|${op}`, args: { label: 'main', value } }])
  })

  it.each([
    ['primaryMonitor', [], 'plugin:window|primary_monitor', {}],
    ['monitorFromPoint', [100, 200], 'plugin:window|monitor_from_point', { x: 100, y: 200 }],
    ['cursorPosition', [], 'plugin:window|cursor_position', {}],
  ])('%s sends %s', async (name, params, cmd, args) => {
    const posted = installFakeShell().requests
    const { bridge } = await load()
    await bridge[name](...params)
    expect(posted).toEqual([{ cmd, args }])
  })
})
