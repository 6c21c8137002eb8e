import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { installFakeShell, removeFakeShell, settle } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { desktopMessageAttentionService } from '../../notify/index.js'
import HomeView from '../components/HomeView.vue'
import { escapeMayClose, installWorkspaceDrag, readCloseBehavior, startsRegionDrag, startsTopBandDrag } from '../windowChrome.js'

vi.mock('../../../app/platform.js', async (original) => ({ ...(await original()), isWindowsPlatform: () => true, runtimePlatform: () => 'windows' }))
vi.mock('../workspaceRepository.js', async (original) => ({
  ...(await original()),
  workspaceRepository: {
    announcementPopup: async () => null,
  },
}))
vi.mock('../../../session/roles/roleRepository.js', async (original) => ({
  ...(await original()),
  roleRepository: {
    staffCapabilities: async () => ({ staff: false, roles: [], capabilities: [] }),
    providerIdentity: async () => false,
  },
}))

describe('where a press moves the window', () => {
  let container
  beforeEach(() => {
    document.body.innerHTML = `
      <div id="workspace">
        <div id="top"><span id="text">标题</span><button id="button"><span id="inner">x</span></button><div id="dialog" role="dialog"><i id="in-dialog"></i></div></div>
      </div>
      <nav id="nav" data-quillo-drag-region>
        <div id="nav-child"><span id="nav-text">奎洛</span></div>
        <div id="nav-off" data-quillo-drag-region="false"><span id="off-child"></span></div>
        <a id="nav-link" href="#">link</a>
        <div id="nav-option" role="option"></div>
        <div id="nav-pointer" style="cursor: pointer"></div>
      </nav>`
    container = document.getElementById('workspace')
    container.getBoundingClientRect = () => ({ top: 100 })
  })
  afterEach(() => (document.body.innerHTML = ''))

  const press = (id, init = {}) => ({ button: 0, defaultPrevented: false, clientY: 110, offsetX: 0, offsetY: 0, target: document.getElementById(id), ...init })

  it.each([
    ['plain text near the top', 'text', {}, true],
    ['36 pixels down still', 'text', { clientY: 136 }, true],
    ['37 pixels down', 'text', { clientY: 137 }, false],
    ['the secondary button', 'text', { button: 2 }, false],
    ['inside a button', 'inner', {}, false],
    ['inside a dialog', 'in-dialog', {}, false],
    ['a press another handler took', 'text', { defaultPrevented: true }, false],
  ])('top band: %s', (_, id, init, drags) => {
    expect(startsTopBandDrag(press(id, init), container)).toBe(drags)
  })

  const style = (element) => ({ cursor: element.style.cursor || 'auto' })
  it.each([
    ['a child of a region', 'nav-text', {}, true],
    ['the marked element itself (the bridge drags it)', 'nav', {}, false],
    ['inside a region switched off', 'off-child', {}, false],
    ['a link', 'nav-link', {}, false],
    ['an option', 'nav-option', {}, false],
    ['a pointer target', 'nav-pointer', {}, false],
    ['outside any region', 'text', {}, false],
  ])('region: %s', (_, id, init, drags) => {
    expect(startsRegionDrag(press(id, init), style)).toBe(drags)
  })

  it('moves the window only once a press near the top moves, so a quick click stays a click', async () => {
    const startDragging = vi.fn()
    const toggleMaximize = vi.fn()
    const remove = installWorkspaceDrag(window, { container: () => container, startDragging, toggleMaximize })
    const mouse = (type, init) =>
      (type === 'mousedown' ? document.getElementById('text') : window).dispatchEvent(
        new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...init }),
      )
    mouse('mousedown', { clientX: 50, clientY: 110, detail: 1 })
    mouse('mouseup', {})
    mouse('mousemove', { clientX: 90, clientY: 110, buttons: 1 })
    await settle()
    expect(startDragging).not.toHaveBeenCalled()
    mouse('mousedown', { clientX: 50, clientY: 110, detail: 1 })
    mouse('mousemove', { clientX: 58, clientY: 110, buttons: 1 })
    mouse('mousedown', { clientX: 50, clientY: 110, detail: 2 })
    await settle()
    expect([startDragging.mock.calls.length, toggleMaximize.mock.calls.length]).toEqual([1, 1])
    remove()
  })

  it('leaves the scrollbar alone', () => {
    const child = document.getElementById('nav-child')
    Object.defineProperty(child, 'clientWidth', { value: 60 })
    expect(startsRegionDrag(press('nav-child', { offsetX: 61 }), style)).toBe(false)
    expect(startsRegionDrag(press('nav-child', { offsetX: 59 }), style)).toBe(true)
  })
})

describe('closing the main window', () => {
  const values = (entries) => ({ get: (key) => entries[key] ?? null })
  it.each([
    [{}, { action: 'minimize', noPrompt: false }],
    [
      { window_close_action: 'exit', window_close_no_prompt: '1' },
      { action: 'exit', noPrompt: true },
    ],
    [
      { window_close_action: 'EXIT', window_close_no_prompt: 'true' },
      { action: 'minimize', noPrompt: false },
    ],
  ])('reads %j', (entries, behavior) => {
    expect(readCloseBehavior(values(entries))).toEqual(behavior)
  })

  it.each([
    ['plain Escape', {}, {}, true],
    ['switched off', {}, { esc_close_enabled: '0' }, false],
    ['repeated', { repeat: true }, {}, false],
    ['composing', { isComposing: true }, {}, false],
    ['another key', { key: 'Enter' }, {}, false],
  ])('Escape: %s', (_, init, entries, closes) => {
    expect(escapeMayClose({ key: 'Escape', target: document.body, ...init }, values(entries), document)).toBe(closes)
  })

  it('keeps the window while typing or while a layer is open', () => {
    document.body.innerHTML = '<input id="field"><div data-esc-layer></div>'
    expect(escapeMayClose({ key: 'Escape', target: document.getElementById('field') }, values({}), document)).toBe(false)
    expect(escapeMayClose({ key: 'Escape', target: document.body }, values({}), document)).toBe(false)
    document.body.innerHTML = ''
  })
})

describe('the close prompt of the workspace', () => {
  let shell
  beforeEach(() => {
    shell = installFakeShell()
    storage.set('im_user_id', 'u1')
  })
  afterEach(() => {
    unmountAll()
    removeFakeShell()
    for (const key of ['im_user_id', 'window_close_action', 'window_close_no_prompt', 'esc_close_enabled']) storage.remove(key)
  })
  const $ = (id) => document.querySelector(`[data-testid="${id}"]`)
  const closeCommands = () => shell.of('apply_main_window_close_behavior').map((request) => request.args.behavior)
  const escape = async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await settle()
    await nextTick()
  }

  it('asks on Escape with the stored choice, stores the answer and applies it', async () => {
    storage.set('window_close_action', 'exit')
    mount(HomeView, { view: 'home' })
    await escape()
    expect($('close-prompt').textContent).toContain('关闭窗口时怎么处理？')
    expect($('close-prompt-exit').checked).toBe(true)
    // Escape with the prompt open cancels it, and nothing closes.
    await escape()
    await vi.waitFor(() => expect($('close-prompt')).toBeNull())
    expect(closeCommands()).toEqual([])

    // Hidden in the tray, the window is behind: the attention service hears it first.
    const hidden = vi.spyOn(desktopMessageAttentionService, 'markMainWindowHidden')
    document.querySelector('.desktop-window-controls .close').click()
    await nextTick()
    $('close-prompt-minimize').click()
    $('close-prompt-remember').click()
    $('close-prompt-confirm').click()
    await settle()
    expect([storage.get('window_close_action'), storage.get('window_close_no_prompt'), closeCommands()]).toEqual(['minimize', '1', ['hide']])
    expect(hidden).toHaveBeenCalledTimes(1)
    hidden.mockRestore()
  })

  it('applies the stored choice at once without a prompt, and leaves Escape alone when switched off', async () => {
    storage.set('window_close_action', 'exit')
    storage.set('window_close_no_prompt', '1')
    mount(HomeView, { view: 'home' })
    const hidden = vi.spyOn(desktopMessageAttentionService, 'markMainWindowHidden')
    await escape()
    expect([$('close-prompt'), closeCommands(), hidden.mock.calls.length]).toEqual([null, ['exit'], 0])
    hidden.mockRestore()
    storage.set('esc_close_enabled', '0')
    await escape()
    expect(closeCommands()).toEqual(['exit'])
  })
})
