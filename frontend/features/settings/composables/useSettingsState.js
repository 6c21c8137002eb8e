// The settings pane's own copy of every local setting, read at mount and saved as it
// changes: each watcher stores its keys and announces the change to the other windows.
import { reactive, watch } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { emit as busEmit, isDesktopShell } from '../../../app/bridge/index.js'
import {
  NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT,
  PRIVACY_SETTINGS_UPDATED_EVENT,
  SHORTCUT_SETTINGS_UPDATED_EVENT,
  UI_SETTINGS_UPDATED_EVENT,
  WINDOW_BEHAVIOR_UPDATED_EVENT,
  broadcastEvent,
  listenBroadcast,
} from '../../../app/events.js'
import { normalizeSendShortcut } from '../../../app/settingsSync.js'
import { StorageKeys, storage as appStorage } from '../../../app/storage.js'
import { applyUiSettingsToDom, loadUiSettings, normalizeUiSettings, persistUiSettings } from '../../../app/ui/uiSettings.js'
import { readTranslationLanguage, writeTranslationLanguage } from '../stores/translationLanguage.js'

const on = (value) => value !== '0'
const flag = (value) => (value ? '1' : '0')

export function useSettingsState({
  storage = appStorage,
  isWindows = false,
  popupMode = false,
  bootstrap = { init: async () => false, isImTrial: false },
  soundService,
  broadcast = broadcastEvent,
  emitOnBus = (event, payload) => (isDesktopShell() ? busEmit(event, payload).catch(() => {}) : Promise.resolve()),
  applyUi = applyUiSettingsToDom,
  onShortcutChange = () => {},
  listenSound = (receive) => listenBroadcast(NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT, receive),
  notify,
}) {
  const state = reactive({
    closeAction: 'minimize',
    noPrompt: false,
    escCloseEnabled: true,
    showReadStatus: true,
    showOnlineStatus: true,
    showSelfAvatar: true,
    trial: false,
    sendShortcut: 'Enter',
    translationLanguage: 'auto',
    ui: normalizeUiSettings({}),
    bannerEnabled: true,
    soundEnabled: true,
    soundKey: '',
    soundName: '',
    soundOptions: [],
  })
  const stops = []

  const read = (key) => storage.get(key)

  function copySound() {
    state.bannerEnabled = soundService.isBannerEnabled()
    state.soundEnabled = soundService.isEnabled()
    state.soundKey = soundService.currentSoundKey()
    state.soundName = soundService.currentSoundName()
    state.soundOptions = soundService.soundOptions()
  }

  function applyTrial() {
    if (!state.trial) return
    state.showReadStatus = false
    state.showOnlineStatus = false
    storage.set(StorageKeys.privacyShowReadStatus, '0')
    storage.set(StorageKeys.privacyShowOnlineStatus, '0')
  }

  let soundSent = ''
  const broadcastSound = () => {
    const snapshot = soundService.currentSettingsSnapshot()
    soundSent = JSON.stringify(snapshot)
    return broadcast(NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT, snapshot)
  }

  function load() {
    if (isWindows) {
      state.closeAction = read(StorageKeys.windowCloseAction) === 'exit' ? 'exit' : 'minimize'
      state.noPrompt = read(StorageKeys.windowCloseNoPrompt) === '1'
      state.escCloseEnabled = on(read(StorageKeys.escCloseEnabled))
    }
    state.showReadStatus = on(read(StorageKeys.privacyShowReadStatus))
    state.showOnlineStatus = on(read(StorageKeys.privacyShowOnlineStatus))
    state.showSelfAvatar = on(read(StorageKeys.privacyShowSelfAvatar))
    state.trial = bootstrap.isImTrial === true
    applyTrial()
    state.sendShortcut = normalizeSendShortcut(read(StorageKeys.messageSendShortcut))
    state.translationLanguage = readTranslationLanguage()
    state.ui = persistUiSettings(
      loadUiSettings((key) => storage.get(key)),
      (key, value) => storage.set(key, value),
    )
    applyUi(state.ui)
    soundService.init()
    copySound()
  }

  // The bootstrap configuration may name the trial edition only once it has loaded.
  async function loadBootstrap() {
    try {
      await bootstrap.init()
    } catch {
      // The cached configuration (or none) stays.
    }
    state.trial = bootstrap.isImTrial === true
    applyTrial()
  }

  function watchChanges() {
    if (isWindows) {
      stops.push(
        watch(
          () => [state.closeAction, state.noPrompt, state.escCloseEnabled],
          ([closeAction, noPrompt, escCloseEnabled]) => {
            storage.set(StorageKeys.windowCloseAction, closeAction === 'exit' ? 'exit' : 'minimize')
            storage.set(StorageKeys.windowCloseNoPrompt, flag(noPrompt))
            storage.set(StorageKeys.escCloseEnabled, flag(escCloseEnabled))
            emitOnBus(WINDOW_BEHAVIOR_UPDATED_EVENT, { closeAction, noPrompt, escCloseEnabled })
          },
        ),
      )
    }
    stops.push(
      watch(
        () => [state.showReadStatus, state.showOnlineStatus, state.showSelfAvatar],
        () => {
          if (state.trial) {
            state.showReadStatus = false
            state.showOnlineStatus = false
          }
          storage.set(StorageKeys.privacyShowReadStatus, flag(state.showReadStatus))
          storage.set(StorageKeys.privacyShowOnlineStatus, flag(state.showOnlineStatus))
          storage.set(StorageKeys.privacyShowSelfAvatar, flag(state.showSelfAvatar))
          broadcast(PRIVACY_SETTINGS_UPDATED_EVENT, {
            showReadStatus: state.showReadStatus,
            showOnlineStatus: state.showOnlineStatus,
            showSelfAvatarInChat: state.showSelfAvatar,
          })
        },
      ),
      watch(
        () => ({ ...state.ui }),
        (ui) => {
          const saved = persistUiSettings(ui, (key, value) => storage.set(key, value))
          applyUi(saved)
          broadcast(UI_SETTINGS_UPDATED_EVENT, { ...saved })
        },
      ),
      watch(
        () => state.sendShortcut,
        (value) => {
          const sendShortcut = normalizeSendShortcut(value)
          storage.set(StorageKeys.messageSendShortcut, sendShortcut)
          onShortcutChange({ sendShortcut })
          broadcast(SHORTCUT_SETTINGS_UPDATED_EVENT, { sendShortcut })
        },
      ),
      watch(
        () => state.translationLanguage,
        (value) => writeTranslationLanguage(value),
      ),
    )
  }

  async function setBanner(enabled) {
    state.bannerEnabled = enabled
    try {
      await soundService.setBannerEnabled(enabled)
    } catch (error) {
      notify?.error(errorMessage(error, '设置失败'))
    }
    state.bannerEnabled = soundService.isBannerEnabled()
    broadcastSound()
  }

  async function setSoundEnabled(enabled) {
    state.soundEnabled = enabled
    try {
      await soundService.setEnabled(enabled, { syncRemote: !popupMode })
    } catch (error) {
      notify?.error(errorMessage(error, '设置失败'))
    }
    copySound()
    broadcastSound()
  }

  // Saves a changed sound; a failure keeps the previous one and says why.
  async function chooseSound(key) {
    if (!key || key === state.soundKey) return true
    const previous = soundService.currentSoundKey()
    try {
      await soundService.setSoundKey(key, { syncRemote: !popupMode })
    } catch (error) {
      if (soundService.currentSoundKey() !== previous) await soundService.setSoundKey(previous, { syncRemote: false }).catch(() => {})
      notify?.error(errorMessage(error, '切换提示音失败'))
      copySound()
      return false
    }
    copySound()
    broadcastSound()
    return true
  }

  function start() {
    load()
    watchChanges()
    // The main window loads the account's sound settings after sign-in: copied again here.
    stops.push(
      listenSound((payload) => {
        // Its own announcement coming back changes nothing here.
        if (payload === null || typeof payload !== 'object' || JSON.stringify(payload) === soundSent) return
        soundService.applyExternalSettingsUpdate(payload)
        copySound()
      }),
    )
    return loadBootstrap()
  }

  const stop = () => stops.splice(0).forEach((unwatch) => unwatch())

  return { state, start, stop, copySound, setBanner, setSoundEnabled, chooseSound }
}
