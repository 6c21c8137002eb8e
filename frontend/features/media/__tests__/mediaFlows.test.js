// The two windows' sides together: the settings pane's reset and refresh, the main
// window's catalog and its completion of a reset after the restart.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { settle } from '../../../test/fakeShell.js'
import { createDeviceCatalog } from '../deviceCatalog.js'
import { createMainWindowMedia } from '../mainWindowMedia.js'
import { createSettingsMedia } from '../settingsMedia.js'

const MARKER = 'desktop_media_permission_reset_pending'
const PREFERRED = 'audio_message_recording_preferred_microphone_id'
const UPDATED = 'zq:audio-recording-device-catalog-updated'
const REFRESH = 'zq:audio-recording-device-catalog-refresh-requested'
const SETTINGS = 'zq:audio-recording-device-settings-updated'

afterEach(() => vi.useRealTimers())

// One bus shared by the windows of a test; `raise` is what broadcastEvent does.
function createBus() {
  const handlers = new Map()
  const sent = []
  return {
    sent,
    listen: async (event, handler) => {
      handlers.set(event, [...(handlers.get(event) ?? []), handler])
      return () =>
        handlers.set(
          event,
          (handlers.get(event) ?? []).filter((h) => h !== handler),
        )
    },
    raise(event, payload) {
      sent.push([event, payload])
      for (const handler of handlers.get(event) ?? []) handler({ event, payload })
    },
  }
}

function devices(list) {
  const target = new EventTarget()
  return Object.assign(target, { enumerateDevices: vi.fn(async () => list.map(([deviceId, label]) => ({ kind: 'audioinput', deviceId, label }))) })
}

function notifier() {
  return { info: vi.fn(), error: vi.fn() }
}

function setup({
  entries = {},
  mics = [
    ['default', 'Default'],
    ['usb', 'USB'],
  ],
  windows = true,
  bus = createBus(),
} = {}) {
  const store = memoryStorage(entries)
  const mediaDevices = devices(mics)
  const nav = { mediaDevices }
  const catalog = createDeviceCatalog({ store, navigator: () => nav, now: () => 1000 })
  const asked = []
  const permissions = {
    requestMediaPermission: vi.fn(async (kind) => {
      asked.push(kind)
      return { granted: true, message: '' }
    }),
    resetWebviewMediaPermissions: vi.fn(async () => true),
  }
  const notify = notifier()
  const main = createMainWindowMedia({
    permissions,
    catalog,
    store,
    windows: () => windows,
    notify,
    broadcast: bus.raise,
    listenBus: bus.listen,
    target: new EventTarget(),
    navigator: () => nav,
  })
  return { store, catalog, permissions, asked, notify, main, mediaDevices, bus }
}

function settingsFor(main, overrides = {}) {
  const notify = notifier()
  const restart = vi.fn(async () => {})
  const settings = createSettingsMedia({
    permissions: main.permissions,
    catalog: main.catalog,
    store: main.store,
    desktop: () => true,
    reload: async () => {},
    restart,
    notify,
    broadcast: main.bus.raise,
    listenBus: main.bus.listen,
    target: new EventTarget(),
    ...overrides,
  })
  return { settings, notify, restart }
}

describe('the permission reset across the restart', () => {
  it('writes the marker and restarts; the restarted main window asks microphone then camera once and clears it', async () => {
    const before = setup()
    const { settings, restart } = settingsFor(before)
    expect(await settings.resetMediaPermissionsAndRestart()).toBe(true)
    expect(before.store.get(MARKER)).toBe('1')
    expect(restart).toHaveBeenCalledTimes(1)

    // The restarted process: the same shared store, a fresh main window.
    const after = setup({ entries: Object.fromEntries(before.store.map) })
    const stop = after.main.start()
    await stop.ready
    expect(after.asked).toEqual(['microphone', 'camera'])
    expect(after.store.get(MARKER)).toBe(null)
    expect(after.notify.info).toHaveBeenCalledWith('正在重新申请桌面端媒体权限，请根据系统弹窗完成授权')
    expect(after.bus.sent).toEqual([[UPDATED, after.catalog.readDeviceCatalog()]])
    stop()

    // A later mount of the workspace asks nothing.
    const again = after.main.start()
    await again.ready
    expect(after.asked).toEqual(['microphone', 'camera'])
    again()
  })

  it('keeps going when a request fails', async () => {
    const t = setup({ entries: { [MARKER]: '1' } })
    t.permissions.requestMediaPermission.mockRejectedValueOnce(new Error('boom'))
    const stop = t.main.start()
    await stop.ready
    expect(t.permissions.requestMediaPermission.mock.calls.map(([kind]) => kind)).toEqual(['microphone', 'camera'])
    expect(t.bus.sent).toHaveLength(1)
    stop()
  })

  it('a failed reset writes nothing; a failed restart takes the marker back', async () => {
    const t = setup()
    t.permissions.resetWebviewMediaPermissions.mockResolvedValueOnce(false)
    const failedReset = settingsFor(t)
    expect(await failedReset.settings.resetMediaPermissionsAndRestart()).toBe(false)
    expect(failedReset.notify.error).toHaveBeenCalledWith('重置授权失败，请稍后重试')
    expect(failedReset.restart).not.toHaveBeenCalled()
    expect(t.store.map.has(MARKER)).toBe(false)

    const failedRestart = settingsFor(t, { restart: vi.fn(async () => Promise.reject(new Error('no restart'))) })
    expect(await failedRestart.settings.resetMediaPermissionsAndRestart()).toBe(false)
    expect(failedRestart.notify.error).toHaveBeenCalledWith('授权已重置，但自动重启失败，请手动重新打开应用')
    expect(t.store.map.has(MARKER)).toBe(false)
  })

  it('outside Windows a marker is left alone and nothing is asked at start', async () => {
    const t = setup({ entries: { [MARKER]: '1' }, windows: false })
    const stop = t.main.start()
    await stop.ready
    expect(t.asked).toEqual([])
    expect(t.store.get(MARKER)).toBe('1')
    expect(t.bus.sent.map(([event]) => event)).toEqual([UPDATED])
    stop()
  })
})

describe('the catalog kept by the main window', () => {
  it('refreshes for the settings window with a microphone request, and drops a preference no longer listed', async () => {
    const t = setup({ entries: { [PREFERRED]: 'gone' } })
    const stop = t.main.start()
    await stop.ready
    t.bus.sent.length = 0
    const { settings } = settingsFor(t)
    const answer = await settings.requestCatalogRefresh()
    expect(t.asked).toEqual(['microphone'])
    expect(t.bus.sent.map(([event]) => event)).toEqual([REFRESH, UPDATED])
    expect(answer).toEqual({
      updated: true,
      catalog: {
        microphones: [
          { deviceId: 'default', label: 'Default' },
          { deviceId: 'usb', label: 'USB' },
        ],
        defaultMicrophoneId: 'default',
        refreshedAt: 1000,
      },
    })
    expect(t.store.map.has(PREFERRED)).toBe(false)
    stop()
  })

  it('is skipped while a reset is pending on Windows', async () => {
    const t = setup({ entries: { [MARKER]: '1' } })
    expect(await t.main.refreshCatalog()).toBe(null)
    expect(t.asked).toEqual([])
    expect(t.mediaDevices.enumerateDevices).not.toHaveBeenCalled()
  })

  it('follows device changes 360 ms after the last one, without asking', async () => {
    vi.useFakeTimers()
    const t = setup()
    const stop = t.main.start()
    await vi.advanceTimersByTimeAsync(0)
    t.mediaDevices.enumerateDevices.mockClear()
    t.mediaDevices.dispatchEvent(new Event('devicechange'))
    await vi.advanceTimersByTimeAsync(200)
    t.mediaDevices.dispatchEvent(new Event('devicechange'))
    await vi.advanceTimersByTimeAsync(359)
    expect(t.mediaDevices.enumerateDevices).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(t.mediaDevices.enumerateDevices).toHaveBeenCalledTimes(1)
    expect(t.asked).toEqual([])
    stop()
    t.mediaDevices.dispatchEvent(new Event('devicechange'))
    await vi.advanceTimersByTimeAsync(1000)
    expect(t.mediaDevices.enumerateDevices).toHaveBeenCalledTimes(1)
  })

  it('keeps the old catalog when enumeration fails', async () => {
    const t = setup()
    await t.main.refreshCatalog({ requestPermission: false })
    const kept = t.catalog.readDeviceCatalog()
    t.mediaDevices.enumerateDevices.mockRejectedValueOnce(new Error('gone'))
    expect(await t.main.refreshCatalog({ requestPermission: false })).toBe(null)
    expect(t.catalog.readDeviceCatalog()).toEqual(kept)
  })
})

describe('the settings pane side', () => {
  it('ends the refresh wait after 5 seconds without a main window', async () => {
    vi.useFakeTimers()
    const t = setup()
    const { settings } = settingsFor(t)
    let answer = null
    settings.requestCatalogRefresh().then((a) => (answer = a))
    await vi.advanceTimersByTimeAsync(4999)
    expect(answer).toBe(null)
    await vi.advanceTimersByTimeAsync(1)
    expect(answer).toEqual({ updated: false, catalog: null })
    expect(t.bus.sent.map(([event]) => event)).toEqual([REFRESH])
  })

  it('ends the refresh wait when the pane closes, and hears no later catalog', async () => {
    const t = setup()
    const { settings } = settingsFor(t)
    const closing = new AbortController()
    const pending = settings.requestCatalogRefresh({ signal: closing.signal })
    await settle()
    closing.abort()
    expect(await pending).toEqual({ updated: false, catalog: null })
    t.bus.raise(UPDATED, { microphones: [{ deviceId: 'usb', label: 'USB' }] })
    expect(t.catalog.readDeviceCatalog().microphones).toEqual([])
  })

  it('shows the stored catalog and clears and announces a preference it lacks', async () => {
    const t = setup({ entries: { [PREFERRED]: 'hdmi' } })
    t.catalog.saveDeviceCatalog({ microphones: [{ deviceId: 'usb', label: 'USB' }] })
    const reload = vi.fn(async () => {})
    const { settings } = settingsFor(t, { reload })
    const shown = await settings.loadDeviceSection()
    expect(reload).toHaveBeenCalled()
    expect(shown).toEqual({ catalog: t.catalog.readDeviceCatalog(), preferred: { microphoneId: '' } })
    expect(t.bus.sent).toEqual([[SETTINGS, { microphoneId: '' }]])
  })

  it('in a browser enumerates itself and reports a failure', async () => {
    const t = setup()
    const { settings, notify } = settingsFor(t, { desktop: () => false })
    expect((await settings.loadDeviceSection()).catalog.microphones).toHaveLength(2)
    t.mediaDevices.enumerateDevices.mockRejectedValueOnce(new Error('Permission denied'))
    expect(await settings.loadDeviceSection()).toBe(null)
    t.mediaDevices.enumerateDevices.mockRejectedValueOnce({})
    expect(await settings.loadDeviceSection()).toBe(null)
    expect(notify.error.mock.calls).toEqual([['Permission denied'], ['读取语音录制设备失败']])
  })

  it('stores a choice and announces it; the system default stores nothing', async () => {
    const t = setup()
    const { settings } = settingsFor(t)
    expect(settings.choosePreferredMicrophone('usb')).toEqual({ microphoneId: 'usb' })
    expect(t.store.get(PREFERRED)).toBe('usb')
    settings.choosePreferredMicrophone('')
    expect(t.store.map.has(PREFERRED)).toBe(false)
    await settle()
    expect(t.bus.sent).toEqual([
      [SETTINGS, { microphoneId: 'usb' }],
      [SETTINGS, { microphoneId: '' }],
    ])
  })
})
