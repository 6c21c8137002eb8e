// Each account's notification settings as the server keeps them: the sound keys and the
// four flags in the server's inverted text form ("0" on, "1" off). The sound list is the
// server's, the same for everyone.

export const SOUND_KEYS = Object.freeze(['sound_1', 'sound_2', 'sound_3', 'sound_4', 'sound_5', 'sound_6', 'sound_7', 'sound_8'])
export const NOTIFICATION_FLAGS = Object.freeze(['systemPushEnabled', 'inAppBannerEnabled', 'inAppSoundEnabled', 'inAppVibrateEnabled'])

export const DEFAULT_NOTIFICATION_SETTING = Object.freeze({
  soundKey: 'sound_8',
  callSoundKey: 'sound_8',
  systemPushEnabled: '0',
  inAppBannerEnabled: '0',
  inAppSoundEnabled: '0',
  inAppVibrateEnabled: '0',
})

// The listed sounds, plus one the server has switched off (status "1"), which clients skip.
export const NOTIFICATION_SOUNDS = Object.freeze(
  [
    ...SOUND_KEYS.map((soundKey, index) => ({
      soundKey,
      name: `提示音 ${index + 1}`,
      callName: `来电铃声 ${index + 1}`,
      iosSoundFile: `msg_sound_${index + 1}.caf`,
      androidChannelId: `msg_sound_${index + 1}`,
      iosCallSoundFile: `call_sound_${index + 1}.caf`,
      androidCallChannelId: `call_sound_${index + 1}`,
      status: '0',
    })),
    { soundKey: 'sound_9', name: '已下线', callName: '', iosSoundFile: '', androidChannelId: '', iosCallSoundFile: '', androidCallChannelId: '', status: '1' },
  ].map((sound) => Object.freeze(sound)),
)

export function createNotificationSettingsStore() {
  const settings = new Map() // account id -> setting
  return {
    get: (accountId) => ({ ...DEFAULT_NOTIFICATION_SETTING, ...settings.get(String(accountId)) }),
    put(accountId, setting) {
      settings.set(String(accountId), { ...setting })
      return { ...setting }
    },
    // Whether the account ever stored its own.
    stored: (accountId) => settings.has(String(accountId)),
    count: () => settings.size,
    clear: () => settings.clear(),
  }
}
