// Notifications: the sound service of this window (the choice, the switch, the players),
// its server calls and the event that carries a change to the other windows; message
// attention (the main window's tray blinking, taskbar flash and tray popup) and the
// popup's own view.
import { desktopMessageAttentionService } from './desktopMessageAttentionService.js'
import { installAttentionInMainWindow } from './mainWindowAttention.js'
import { installSoundSettingsReceiver } from './soundSettingsSync.js'

export { views } from './popupView.js'

let keepsAttention = false

// Run once by the areas registry at start-up.
export function install() {
  keepsAttention = installAttentionInMainWindow() !== null
  installSoundSettingsReceiver()
}

// The attention popup opens by name where this window keeps attention.
export async function exposeTestHooks() {
  if (keepsAttention) (await import('./testHooks.js')).exposeForEndToEndTests(desktopMessageAttentionService)
}

export { NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT, OPEN_NOTIFY_CONVERSATION_EVENT } from '../../app/events.js'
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
export {
  DesktopMessageAttentionService,
  MESSAGE_ATTENTION_POPUP_LABEL,
  POPUP_HIDE_DELAY_MS,
  TRAY_BLINK_INTERVAL_MS,
  desktopMessageAttentionService,
  popupWindowOptions,
} from './desktopMessageAttentionService.js'
export {
  ATTENTION_TARGET_TYPES,
  MAX_ATTENTION_ITEMS,
  POPUP_STATE_STORAGE_KEY,
  mergeAttentionItems,
  normalizeAttentionItem,
  popupHeightFor,
  resolvePopupPosition,
} from './messageAttention.js'
export { installMainWindowAttention } from './mainWindowAttention.js'
