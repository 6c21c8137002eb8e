import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell, settle } from '../../test/fakeShell.js'

afterEach(() => {
  removeFakeShell()
  document.documentElement.removeAttribute('style')
})

async function load() {
  vi.resetModules()
  window.matchMedia = () => ({ matches: false, addEventListener() {} })
  const shell = installFakeShell({ handlers: { list_auth_storage_entries: () => [] } })
  const { initStorage, storage } = await import('../storage.js')
  await initStorage()
  const { installSettingsBroadcastReceivers } = await import('../settingsSync.js')
  const remove = installSettingsBroadcastReceivers()
  await settle()
  return { shell, storage, remove }
}

const busEvent = (event, payload) => window.__QUILLO_IPC__.deliver({ kind: 'event', event, payload })

describe('settings broadcasts in the main window', () => {
  it('stores and applies interface settings that arrive on the bus', async () => {
    const { shell, storage, remove } = await load()
    busEvent('zq:ui-settings-updated', {
      blurEnabled: true,
      shadowEnabled: true,
      menuTextEnabled: false,
      fontFamily: 'PingFang',
      fontScale: 1,
      themeMode: 'dark',
      lightThemeId: 'green',
    })
    await settle()
    expect(storage.get('ui_theme_mode')).toBe('dark')
    expect(storage.get('ui_menu_text_enabled')).toBe('0')
    expect(document.documentElement.getAttribute('data-ui-theme-resolved')).toBe('dark')
    expect(document.documentElement.style.getPropertyValue('--theme-primary')).toBe('#f99b0c')
    expect(shell.of('set_auth_storage_value').map((r) => r.args.key)).toContain('ui_theme_mode')
    remove()
  })

  it('stores privacy and window behaviour settings from a window event', async () => {
    const { storage, remove } = await load()
    window.dispatchEvent(
      new CustomEvent('zq:privacy-settings-updated', { detail: { showReadStatus: false, showOnlineStatus: true, showSelfAvatarInChat: false } }),
    )
    busEvent('zq:window-behavior-updated', { closeAction: 'exit', noPrompt: true, escCloseEnabled: false })
    busEvent('zq:window-behavior-updated', 'not an object')
    await settle()
    expect(['privacy_show_read_status', 'privacy_show_online_status', 'privacy_show_self_avatar'].map((k) => storage.get(k))).toEqual(['0', '1', '0'])
    expect(['window_close_action', 'window_close_no_prompt', 'esc_close_enabled'].map((k) => storage.get(k))).toEqual(['exit', '1', '0'])
    remove()
  })

  it('stores the send shortcut, reading anything unknown as Enter', async () => {
    const { storage, remove } = await load()
    busEvent('zq:shortcut-settings-updated', { sendShortcut: 'Ctrl+Enter' })
    await settle()
    expect(storage.get('message_send_shortcut')).toBe('Ctrl+Enter')
    window.dispatchEvent(new CustomEvent('zq:shortcut-settings-updated', { detail: { sendShortcut: 'Shift+Enter' } }))
    expect(storage.get('message_send_shortcut')).toBe('Enter')
    remove()
  })

  it('keeps the preferred recording microphone the settings window chose, blank as the system default', async () => {
    const { storage, remove } = await load()
    busEvent('zq:audio-recording-device-settings-updated', { microphoneId: ' usb ' })
    await settle()
    expect(storage.get('audio_message_recording_preferred_microphone_id')).toBe('usb')
    busEvent('zq:audio-recording-device-settings-updated', {})
    await settle()
    expect(storage.get('audio_message_recording_preferred_microphone_id')).toBe('usb')
    window.dispatchEvent(new CustomEvent('zq:audio-recording-device-settings-updated', { detail: { microphoneId: '' } }))
    expect(storage.get('audio_message_recording_preferred_microphone_id')).toBe(null)
    remove()
  })
})
