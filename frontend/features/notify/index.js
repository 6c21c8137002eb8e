/*
 * Main files: messageNotificationSoundService.js, notificationSettingsRepository.js,
 * desktopMessageAttentionService.js (tray blink, popup, count), receivedMessages.js,
 * mainWindowAttention.js, popupView.js (window "notify" view). Stand-in: areas/notify.
 * E2E: conversations.test.mjs (attention), smoke tray.test.mjs.
 */
// Notifications: the sound service of this window (the choice, the switch, the players),
// its server calls and the event that carries a change to the other windows; message
// attention (the main window's tray blinking, taskbar flash and tray popup) and the
// popup's own view.
import { desktopMessageAttentionService } from './desktopMessageAttentionService.js'
import { installAttentionInMainWindow } from './mainWindowAttention.js'
import { followConversationList } from './receivedMessages.js'
import { installSoundSettingsReceiver } from './soundSettingsSync.js'
import { followChatSignIn } from './soundSignIn.js'

export { views } from './popupView.js'

let keepsAttention = false

// Run once by the areas registry at start-up.
export function install() {
  keepsAttention = installAttentionInMainWindow() !== null
  installSoundSettingsReceiver()
  // New messages, reads and the unread count of the conversation list reach the tray.
  followConversationList()
}

// While the workspace shows: the server's sound settings of the signed-in account.
export const workspaceServices = { notificationSounds: () => followChatSignIn() }

// The attention popup opens by name where this window keeps attention.
export async function exposeTestHooks() {
  if (keepsAttention) (await import('./testHooks.js')).exposeForEndToEndTests(desktopMessageAttentionService)
}

export { clearDesktopAttention } from './desktopAttention.js'
export { messageNotificationSoundService } from './messageNotificationSoundService.js'
export { desktopMessageAttentionService } from './desktopMessageAttentionService.js'
