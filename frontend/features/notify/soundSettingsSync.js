// The main window's side of the sound settings broadcast: the settings popup changed the
// banner, the sound switch or the sound (without telling the server, as popups do); the
// main window applies the change to its sound service and sends it to the server.
import { isDesktopShell, listen } from '../../app/bridge/index.js'
import { NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT } from '../../app/events.js'
import { MAIN_WINDOW_KIND, currentWindowKind } from '../../app/windows/kinds.js'
import { messageNotificationSoundService } from './messageNotificationSoundService.js'

export function receiveSoundSettings(payload, service = messageNotificationSoundService) {
  if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) return Promise.resolve()
  const before = JSON.stringify(service.currentSettingsSnapshot())
  service.applyExternalSettingsUpdate(payload)
  // This window's own announcement (the server's settings after sign-in) comes back too:
  // nothing changed, nothing to send.
  if (JSON.stringify(service.currentSettingsSnapshot()) === before) return Promise.resolve()
  return service.syncCurrentSettingsToServer()
}

// Returns the remover; null outside the main window of the shell.
export function installSoundSettingsReceiver(service = messageNotificationSoundService) {
  if (!isDesktopShell() || currentWindowKind() !== MAIN_WINDOW_KIND) return null
  let removed = false
  let stop = null
  listen(NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT, ({ payload }) => receiveSoundSettings(payload, service))
    .then((unlisten) => (removed ? unlisten() : (stop = unlisten)))
    .catch(() => {})
  return () => {
    removed = true
    stop?.()
  }
}
