import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell, settle } from '../../../test/fakeShell.js'
import { DesktopMessageAttentionService, MESSAGE_ATTENTION_POPUP_LABEL, popupWindowOptions } from '../desktopMessageAttentionService.js'
import { POPUP_STATE_STORAGE_KEY } from '../messageAttention.js'

const LABEL = 'message-attention-popup'
const MONITOR = {
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } },
  scaleFactor: 1,
}
const TRAY = { x: 1800, y: 1048, width: 24, height: 24 }

const item = (conversationId, timestamp, fields = {}) => ({ conversationId, title: conversationId, body: '你好', unread: 1, timestamp, ...fields })

function webStorage() {
  const map = new Map()
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => map.set(k, String(v)), removeItem: (k) => map.delete(k) }
}

// The shell with window "main"; the popup exists once created (or from the start).
function desktop({ popupExists = false, failCreate = false } = {}) {
  const windows = ['main', ...(popupExists ? [LABEL] : [])]
  const shell = installFakeShell({
    label: 'main',
    handlers: {
      'plugin:window|get_all_windows': () => [...windows],
      'plugin:webview|create_webview_window': ({ options }) => {
        if (failCreate) throw new Error('cannot create')
        windows.push(options.label)
      },
      'plugin:window|monitor_from_point': () => MONITOR,
      'plugin:window|primary_monitor': () => MONITOR,
    },
  })
  const ops = (cmd) => shell.of(`plugin:window|${cmd}`).filter((r) => r.args.label === LABEL)
  return {
    shell,
    created: () => shell.of('plugin:webview|create_webview_window').map((r) => r.args.options),
    shown: () => ops('show').length,
    hidden: () => ops('hide').length,
    states: () =>
      shell
        .of('plugin:event|emit_to')
        .filter((r) => r.args.target === LABEL && r.args.event === 'zq:notify-popup-state')
        .map((r) => r.args.payload),
    blinks: () => shell.of('set_main_tray_icon_visible').map((r) => r.args.visible),
    attention: () => shell.of('plugin:window|request_user_attention').map((r) => r.args.value),
  }
}

function attention({ locked = false, inFront = false } = {}) {
  const flags = { locked, inFront }
  const sound = vi.fn()
  const store = webStorage()
  const service = new DesktopMessageAttentionService({
    now: () => 5000,
    isPageInFront: () => flags.inFront,
    isLocked: () => flags.locked,
    playDesktopSound: sound,
    store,
  })
  return { service, sound, store, flags }
}

const flush = async () => {
  for (let i = 0; i < 10; i++) await vi.advanceTimersByTimeAsync(0)
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  vi.useRealTimers()
  removeFakeShell()
})

describe('the tray popup', () => {
  it('is made hidden and unfocused at its size, placed beside the tray, and shown once its page is ready', async () => {
    const shell = desktop()
    const { service, sound, store } = attention()
    service.notify([item('c1', 1), item('c2', 2, { unread: 3 })])
    expect(sound).toHaveBeenCalledTimes(1)
    expect(JSON.parse(store.map.get(POPUP_STATE_STORAGE_KEY)).totalCount).toBe(4)
    service.handleTrayHover({ phase: 'enter', rect: TRAY })
    await flush()

    expect(shell.created()).toEqual([{ ...popupWindowOptions(2), label: MESSAGE_ATTENTION_POPUP_LABEL }])
    expect(shell.created()[0]).toMatchObject({
      url: '/?notifyPopup=1',
      width: 300,
      height: 204,
      visible: false,
      focus: false,
      alwaysOnTop: true,
      skipTaskbar: true,
    })
    const ops = shell.shell.requests.filter((r) => ['plugin:window|set_size', 'plugin:window|set_position'].includes(r.cmd)).map((r) => r.args.value)
    expect(ops).toEqual([
      { width: 300, height: 204 },
      { type: 'Physical', x: 1612, y: 828 },
    ])
    expect(shell.states().at(-1)).toEqual({
      items: [expect.objectContaining({ conversationId: 'c2' }), expect.objectContaining({ conversationId: 'c1' })],
      totalCount: 4,
      updatedAt: 5000,
    })
    // Not before its page listens.
    expect(shell.shown()).toBe(0)

    service.handlePopupReady()
    await flush()
    expect(shell.shown()).toBe(1)
    expect(shell.shell.of('plugin:window|set_always_on_top').at(-1).args).toEqual({ label: LABEL, value: true })
  })

  it.each([
    ['there are no items', { items: [] }],
    ['the main window is in front', { inFront: true }],
    ['the lock screen is on', { locked: true }],
  ])('shows nothing while %s', async (_, { items = [item('c1', 1)], inFront = false, locked = false }) => {
    const shell = desktop({ popupExists: true })
    const { service } = attention({ inFront, locked })
    service.notify(items)
    service.handleTrayHover({ phase: 'enter', rect: TRAY })
    service.handlePopupReady()
    await flush()
    expect(shell.created()).toEqual([])
    expect(shell.shown()).toBe(0)
  })

  it('hides when the lock comes on, and takes no hover until it is off', async () => {
    const shell = desktop({ popupExists: true })
    const { service, flags } = attention()
    service.notify([item('c1', 1)])
    service.handleTrayHover({ phase: 'enter', rect: TRAY })
    await flush()
    expect(shell.shown()).toBe(1)
    flags.locked = true
    service.handleLockChanged(true)
    await flush()
    expect(shell.hidden()).toBe(1)
    service.handleTrayHover({ phase: 'enter', rect: { ...TRAY, x: 1700 } })
    await flush()
    expect(shell.shown()).toBe(1)
    flags.locked = false
    service.handleLockChanged(false)
    service.handleTrayHover({ phase: 'enter', rect: TRAY })
    await flush()
    expect(shell.shown()).toBe(2)
  })

  it('stays when the pointer moves from the tray onto the popup within 260 ms, and hides 260 ms after it left both', async () => {
    const shell = desktop({ popupExists: true })
    const { service } = attention()
    service.notify([item('c1', 1)])
    service.handleTrayHover({ phase: 'enter', rect: TRAY })
    await flush()
    expect(shell.shown()).toBe(1)

    service.handleTrayHover({ phase: 'leave', rect: TRAY })
    await vi.advanceTimersByTimeAsync(200)
    service.setPopupHovered(true)
    await vi.advanceTimersByTimeAsync(1000)
    expect(shell.hidden()).toBe(0)

    // Back onto the tray icon the same way.
    service.setPopupHovered(false)
    await vi.advanceTimersByTimeAsync(259)
    service.handleTrayHover({ phase: 'enter', rect: TRAY })
    await vi.advanceTimersByTimeAsync(1000)
    expect(shell.hidden()).toBe(0)
    // The same rectangle again while shown: nothing is placed anew.
    expect(shell.shell.of('plugin:window|set_position')).toHaveLength(1)

    service.handleTrayHover({ phase: 'leave', rect: TRAY })
    await vi.advanceTimersByTimeAsync(259)
    expect(shell.hidden()).toBe(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(shell.hidden()).toBe(1)
  })

  it('places itself again and takes the new state when attention is raised while it shows', async () => {
    const shell = desktop({ popupExists: true })
    const { service } = attention()
    service.notify([item('c1', 1)])
    service.handleTrayHover({ phase: 'enter', rect: TRAY })
    await flush()
    service.notify([item('c2', 2)])
    await flush()
    expect(shell.shell.of('plugin:window|set_size').map((r) => r.args.value.height)).toEqual([144, 204])
    expect(
      shell
        .states()
        .at(-1)
        .items.map((entry) => entry.conversationId),
    ).toEqual(['c2', 'c1'])
  })

  it('leaves only the blinking when the window cannot be made', async () => {
    const shell = desktop({ failCreate: true })
    const { service } = attention()
    service.notify([item('c1', 1)])
    service.handleTrayHover({ phase: 'enter' })
    await flush()
    expect(shell.shown()).toBe(0)
    await vi.advanceTimersByTimeAsync(500)
    expect(shell.blinks()).toEqual([false])
  })
})

describe('the tray icon and the taskbar', () => {
  it('blink every 500 ms while items wait; focus stops it and hides the popup but keeps the items, blur starts it again', async () => {
    const shell = desktop({ popupExists: true })
    const { service } = attention()
    service.notify([item('c1', 1)])
    await flush()
    expect(shell.attention()).toEqual(['informational'])
    expect(shell.shell.of('plugin:window|request_user_attention')[0].args.label).toBe('main')
    await vi.advanceTimersByTimeAsync(1500)
    expect(shell.blinks()).toEqual([false, true, false])

    service.handleMainFocusChanged(true)
    await flush()
    expect(shell.attention()).toEqual(['informational', null])
    expect(shell.blinks().at(-1)).toBe(true)
    expect(shell.hidden()).toBe(1)
    await vi.advanceTimersByTimeAsync(2000)
    expect(shell.blinks()).toHaveLength(4)
    // Raising attention does nothing while the window is in front.
    service.notify([item('c2', 2)])
    expect(service.messagePopupItems.map((entry) => entry.conversationId)).toEqual(['c1'])

    service.handleMainFocusChanged(false)
    await vi.advanceTimersByTimeAsync(500)
    expect(shell.attention()).toEqual(['informational', null, 'informational'])
    expect(shell.blinks().at(-1)).toBe(false)
  })

  it('"忽略全部" empties the state, stops the blinking and hides the popup', async () => {
    const shell = desktop({ popupExists: true })
    const { service, store } = attention()
    service.notify([item('c1', 1), item('c2', 2)])
    service.dismissMessageAttention('c1')
    await flush()
    expect(
      shell
        .states()
        .at(-1)
        .items.map((entry) => entry.conversationId),
    ).toEqual(['c2'])
    expect(shell.hidden()).toBe(0)
    service.dismissMessageAttention()
    await flush()
    expect(shell.states().at(-1)).toEqual({ items: [], totalCount: 0, updatedAt: 5000 })
    expect(shell.hidden()).toBe(1)
    expect(shell.blinks().at(-1)).toBe(true)
    expect(store.map.has(POPUP_STATE_STORAGE_KEY)).toBe(false)
    await vi.advanceTimersByTimeAsync(1000)
    expect(shell.blinks().at(-1)).toBe(true)
  })

  it('drops a platform notice item when its count reaches 0 and stops once nothing is left', async () => {
    const shell = desktop()
    const { service } = attention()
    service.notify([item('platform', 3, { targetType: 'platform-notice', targetValue: 'platform' }), item('c1', 1)])
    service.reconcileWindowsAttention({ conversationUnreadById: { c1: 2 }, platformNoticeUnread: 1 })
    await flush()
    const sent = shell.states().length
    // Same counts again: nothing changed, nothing is sent.
    service.reconcileWindowsAttention({ conversationUnreadById: { c1: 2 }, platformNoticeUnread: 1 })
    expect(shell.states()).toHaveLength(sent)
    service.reconcileWindowsAttention({ conversationUnreadById: { c1: 2 }, platformNoticeUnread: 0 })
    expect(service.messagePopupItems.map((entry) => [entry.conversationId, entry.unread])).toEqual([['c1', 2]])
    service.reconcileWindowsAttention({ conversationUnreadById: {}, platformNoticeUnread: 0 })
    await flush()
    expect(service.messagePopupItems).toEqual([])
    expect(shell.blinks().at(-1)).toBe(true)
  })

  it('clears everything of the account at sign-out and sends the tray count as a whole number', async () => {
    const shell = desktop({ popupExists: true })
    const { service, store } = attention()
    service.notify([item('c1', 1)])
    await service.syncTopBarUnread(3.7)
    await service.syncTopBarUnread(-2)
    await service.clearWindowsAttention()
    expect(shell.shell.of('set_main_tray_unread_count').map((r) => r.args.count)).toEqual([3, 0])
    expect(shell.hidden()).toBe(1)
    expect(store.map.has(POPUP_STATE_STORAGE_KEY)).toBe(false)
    const toggles = shell.blinks().length
    await vi.advanceTimersByTimeAsync(2000)
    expect(shell.blinks()).toHaveLength(toggles)
  })
})

describe('the tray count', () => {
  it('collapses a burst of counts into one call behind the one on its way, ending on the last count', async () => {
    const calls = []
    let fail = true
    installFakeShell({
      label: 'main',
      handlers: {
        set_main_tray_unread_count: ({ count }) => {
          calls.push(count)
          // The first call fails: what follows is still delivered.
          if (fail) {
            fail = false
            throw new Error('tray busy')
          }
        },
      },
    })
    const { service } = attention()
    const sent = Array.from({ length: 500 }, (_, i) => service.syncTopBarUnread(i + 1))
    await Promise.all(sent)
    expect(calls).toEqual([1, 500])
    // A later change goes out again, and a repeat after an answered call as well.
    await service.syncTopBarUnread(7)
    await service.syncTopBarUnread(0)
    expect(calls).toEqual([1, 500, 7, 0])
  })
})

describe('the main window side at start-up', () => {
  it('drops an earlier run`s stored state and routes the tray, popup, focus and lock events to the service', async () => {
    vi.useRealTimers()
    vi.resetModules()
    const shell = installFakeShell({ label: 'main', handlers: { 'plugin:window|is_focused': () => false } })
    const { installMainWindowAttention } = await import('../mainWindowAttention.js')
    const { DesktopMessageAttentionService: Service } = await import('../desktopMessageAttentionService.js')
    const store = webStorage()
    store.setItem(POPUP_STATE_STORAGE_KEY, JSON.stringify({ items: [item('old', 1)], totalCount: 1, updatedAt: 1 }))
    const service = new Service({ isPageInFront: () => true, store })
    for (const name of ['handleTrayHover', 'handlePopupReady', 'setPopupHovered', 'dismissMessageAttention', 'handleMainFocusChanged', 'handleLockChanged'])
      vi.spyOn(service, name)
    const remove = installMainWindowAttention(service, { store })
    expect(store.map.has(POPUP_STATE_STORAGE_KEY)).toBe(false)
    await settle()
    await settle()
    const send = (event, payload) => shell.host.deliver({ kind: 'event', event, payload })
    send('zq:tray-hover-state', { phase: 'enter', rect: TRAY })
    send('zq:notify-popup-ready', null)
    send('zq:notify-popup-hover', { hovered: 'yes' })
    send('zq:dismiss-notify-popup', null)
    send('window:focus-changed', { label: 'main', focused: false })
    window.dispatchEvent(new CustomEvent('zq:lock-state-changed', { detail: { locked: true } }))
    expect(service.handleTrayHover).toHaveBeenCalledWith({ phase: 'enter', rect: TRAY })
    expect(service.handlePopupReady).toHaveBeenCalledTimes(1)
    expect(service.setPopupHovered).toHaveBeenCalledWith(false)
    expect(service.dismissMessageAttention).toHaveBeenCalledWith()
    expect(service.handleMainFocusChanged).toHaveBeenCalledWith(false)
    expect(service.handleLockChanged).toHaveBeenCalledWith(true)
    expect(service.canUseSystemAttention).toBe(true)

    remove()
    send('zq:tray-hover-state', { phase: 'leave', rect: TRAY })
    expect(service.handleTrayHover).toHaveBeenCalledTimes(1)
  })

  it('writes to the diagnostic log where it takes "main" to be: as the page sees it, as the shell answers, then at each focus change', async () => {
    vi.useRealTimers()
    vi.resetModules()
    const shell = installFakeShell({ label: 'main', handlers: { 'plugin:window|is_focused': () => true } })
    const { installMainWindowAttention } = await import('../mainWindowAttention.js')
    const { DesktopMessageAttentionService: Service } = await import('../desktopMessageAttentionService.js')
    const store = webStorage()
    const service = new Service({ isPageInFront: () => false, store })
    const remove = installMainWindowAttention(service, { store })
    await settle()
    await settle()
    const send = (focused) => shell.host.deliver({ kind: 'event', event: 'window:focus-changed', payload: { label: 'main', focused } })
    send(false)
    send(true)
    await settle()
    const lines = shell.of('frontend_debug_log').map((request) => JSON.parse(request.args.message))
    expect(lines).toEqual([false, true, false, true].map((mainInFront) => ({ scope: 'message-attention', mainInFront })))
    remove()
  })
})
