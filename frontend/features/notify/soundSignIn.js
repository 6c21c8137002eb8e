// The sound and its switch follow the account: once the chat has signed in (and again for
// another account), the server's sound list and settings are loaded, and the other windows
// (the settings window's copy) are told the result.
import { NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT, broadcastEvent } from '../../app/events.js'
import { imService } from '../../session/chat/imService.js'
import { messageNotificationSoundService } from './messageNotificationSoundService.js'

// Answers the stop.
export function followChatSignIn({
  chat = imService,
  service = messageNotificationSoundService,
  announce = (snapshot) => broadcastEvent(NOTIFICATION_SOUND_SETTINGS_UPDATED_EVENT, snapshot),
} = {}) {
  let loadedFor = ''
  let stopped = false
  async function load() {
    const account = chat.getLoginUserId?.() ?? ''
    if (stopped || !account || account === loadedFor || chat.isLoggedIn !== true) return
    loadedFor = account
    await service.onLoginCompleted()
    if (!stopped && (chat.getLoginUserId?.() ?? '') === account) announce(service.currentSettingsSnapshot())
  }
  load()
  const stop = chat.on('conversationSyncCompleted', load)
  return () => {
    stopped = true
    stop()
  }
}
