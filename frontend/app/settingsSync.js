/*
 * The main window's side of the settings broadcasts: the settings pane of another
 * window announces a change on the event bus (and as a window event in its own
 * page); the main window writes the values into its storage copy, which also
 * sends them to the shell again, and applies the interface settings; so does the
 * preferred recording microphone, which the main window's recorder uses. (The user
 * record a popup refreshed is the current user's: session/currentUser.js follows it.)
 */
import {
  AUDIO_RECORDING_DEVICE_SETTINGS_UPDATED_EVENT,
  PRIVACY_SETTINGS_UPDATED_EVENT,
  SHORTCUT_SETTINGS_UPDATED_EVENT,
  UI_SETTINGS_UPDATED_EVENT,
  WINDOW_BEHAVIOR_UPDATED_EVENT,
  listenBroadcast,
} from './events.js'
import { StorageKeys, storage } from './storage.js'
import { applyUiSettingsToDom, persistUiSettings } from './ui/uiSettings.js'

// Anything but "Ctrl+Enter" sends with Enter.
export const normalizeSendShortcut = (value) => (value === 'Ctrl+Enter' ? 'Ctrl+Enter' : 'Enter')

const flag = (value) => (value === false ? '0' : '1')
const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)

const RECEIVERS = {
  [UI_SETTINGS_UPDATED_EVENT](payload) {
    applyUiSettingsToDom(persistUiSettings(payload))
  },
  [PRIVACY_SETTINGS_UPDATED_EVENT](payload) {
    storage.set(StorageKeys.privacyShowReadStatus, flag(payload.showReadStatus))
    storage.set(StorageKeys.privacyShowOnlineStatus, flag(payload.showOnlineStatus))
    storage.set(StorageKeys.privacyShowSelfAvatar, flag(payload.showSelfAvatarInChat))
  },
  [WINDOW_BEHAVIOR_UPDATED_EVENT](payload) {
    storage.set(StorageKeys.windowCloseAction, payload.closeAction === 'exit' ? 'exit' : 'minimize')
    storage.set(StorageKeys.windowCloseNoPrompt, payload.noPrompt === true ? '1' : '0')
    storage.set(StorageKeys.escCloseEnabled, flag(payload.escCloseEnabled))
  },
  [SHORTCUT_SETTINGS_UPDATED_EVENT](payload) {
    storage.set(StorageKeys.messageSendShortcut, normalizeSendShortcut(payload.sendShortcut))
  },
  // A blank id is the system default, which is the key's absence.
  [AUDIO_RECORDING_DEVICE_SETTINGS_UPDATED_EVENT](payload) {
    if (!Object.hasOwn(payload, 'microphoneId')) return
    const id = typeof payload.microphoneId === 'string' ? payload.microphoneId.trim() : ''
    if (id === '') storage.remove(StorageKeys.audioMessageRecordingPreferredMicrophoneId)
    else storage.set(StorageKeys.audioMessageRecordingPreferredMicrophoneId, id)
  },
}

export function receiveSettingsBroadcast(event, payload) {
  const receive = RECEIVERS[event]
  if (receive && isObject(payload)) receive(payload)
}

// Returns the remover.
export function installSettingsBroadcastReceivers() {
  const removers = Object.keys(RECEIVERS).map((event) => listenBroadcast(event, (payload) => receiveSettingsBroadcast(event, payload)))
  return () => removers.forEach((remove) => remove())
}
