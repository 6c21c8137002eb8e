// Notification sounds: the sound service of this window (the choice, the switch, the
// players), its server calls, and the event that carries a change to the other windows.
export { NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT } from '../../app/events.js'
export {
  FALLBACK_SOUND_OPTIONS,
  MessageNotificationSoundService,
  SOUND_KEYS,
  SOUND_URL_MAP,
  mergeSoundOptions,
  messageNotificationSoundService,
  soundUrlOf,
  validSoundKey,
} from './messageNotificationSoundService.js'
export {
  DEFAULT_REMOTE_SETTINGS,
  DEFAULT_SOUND_KEY,
  NotificationSettingsFallback,
  createNotificationSettingsRepository,
  notificationSettingsRepository,
} from './notificationSettingsRepository.js'
