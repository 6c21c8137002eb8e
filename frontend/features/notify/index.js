// Notifications: the sound service of this window (the choice, the switch, the players),
// its server calls and the event that carries a change to the other windows; message
// attention (the main window's tray blinking, taskbar flash and tray popup) and the
// popup's own view.
import { installAttentionInMainWindow } from './mainWindowAttention.js'
import { installSoundSettingsReceiver } from './soundSettingsSync.js'

export const views = {
  'notify-popup': () => import('./components/NotifyPopupView.vue'),
}

// Run once by the areas registry at start-up.
export function install() {
  installAttentionInMainWindow()
  installSoundSettingsReceiver()
}

export { clearDesktopAttention } from './desktopAttention.js'
export { messageNotificationSoundService } from './messageNotificationSoundService.js'
export { desktopMessageAttentionService } from './desktopMessageAttentionService.js'
export { mergeAttentionItems } from './messageAttention.js'
