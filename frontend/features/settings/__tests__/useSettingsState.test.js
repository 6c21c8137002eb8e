// The pane's settings state without a view: the Windows window behaviour goes to the bus
// only, and reading applies the defaults and the normalisations.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { useSettingsState } from '../composables/useSettingsState.js'

const soundService = {
  init() {},
  isBannerEnabled: () => true,
  isEnabled: () => false,
  currentSoundKey: () => 'sound_8',
  currentSoundName: () => '提示音 8',
  soundOptions: () => [],
  currentSettingsSnapshot: () => ({}),
}

beforeEach(() => {
  for (const key of storage.keys()) storage.remove(key)
})

describe('useSettingsState', () => {
  it('reads stored values with their defaults', () => {
    storage.set('window_close_action', 'hide')
    storage.set('esc_close_enabled', '0')
    storage.set('message_send_shortcut', 'Shift+Enter')
    storage.set('message_translation_language', ' JA ')
    storage.set('ui_font_scale', '9')
    const { state, start, stop } = useSettingsState({ isWindows: true, soundService, applyUi: () => {} })
    start()
    expect(state).toMatchObject({
      closeAction: 'minimize',
      noPrompt: false,
      escCloseEnabled: false,
      sendShortcut: 'Enter',
      translationLanguage: 'ja',
      soundEnabled: false,
    })
    expect(state.ui.fontScale).toBe(1.3)
    // The interface settings are stored again, normalised.
    expect(storage.get('ui_font_scale')).toBe('1.30')
    stop()
  })

  it('stores the window behaviour and announces it on the bus only', async () => {
    const emitOnBus = vi.fn()
    const broadcast = vi.fn()
    const { state, start, stop } = useSettingsState({ isWindows: true, soundService, emitOnBus, broadcast, applyUi: () => {} })
    start()
    state.closeAction = 'exit'
    state.noPrompt = true
    await nextTick()
    expect(['window_close_action', 'window_close_no_prompt', 'esc_close_enabled'].map((key) => storage.get(key))).toEqual(['exit', '1', '1'])
    expect(emitOnBus.mock.calls).toEqual([['zq:window-behavior-updated', { closeAction: 'exit', noPrompt: true, escCloseEnabled: true }]])
    expect(broadcast).not.toHaveBeenCalled()
    stop()
  })

  it('turns the two chat switches off for good once the bootstrap names the trial edition', async () => {
    const bootstrap = { isImTrial: false, init: async () => (bootstrap.isImTrial = true) }
    const broadcast = vi.fn()
    const { state, start, stop } = useSettingsState({ soundService, bootstrap, broadcast, applyUi: () => {} })
    await start()
    await nextTick()
    expect([state.showReadStatus, state.showOnlineStatus]).toEqual([false, false])
    state.showReadStatus = true
    await nextTick()
    await nextTick()
    expect(state.showReadStatus).toBe(false)
    expect(storage.get('privacy_show_read_status')).toBe('0')
    stop()
  })
})

describe('the sound settings the main window loads after sign-in', () => {
  it('are copied into the pane when announced', async () => {
    let receive = null
    const current = { soundEnabled: true, soundKey: 'sound_8', bannerEnabled: true }
    const service = {
      ...soundService,
      isEnabled: () => current.soundEnabled,
      currentSoundKey: () => current.soundKey,
      currentSettingsSnapshot: () => ({ ...current }),
      applyExternalSettingsUpdate: vi.fn((update) => Object.assign(current, update)),
      setEnabled: vi.fn(async (on) => (current.soundEnabled = on)),
      syncCurrentSettingsToServer: async () => {},
    }
    const { state, start, stop } = useSettingsState({
      soundService: service,
      broadcast: () => {},
      listenSound: (fn) => ((receive = fn), () => {}),
      applyUi: () => {},
    })
    start()
    expect([state.soundEnabled, state.soundKey]).toEqual([true, 'sound_8'])
    receive({ soundEnabled: false, soundKey: 'sound_3', bannerEnabled: true })
    expect([state.soundEnabled, state.soundKey]).toEqual([false, 'sound_3'])
    stop()
  })
})
