// The server's half of the notification sounds: the sound list and the user's
// notification settings. On the wire the four flags are inverted texts ("0" on, "1"
// off); here they are booleans. A failure is an Error with the server's message or the
// operation's fixed text.
import { ApiPath } from '../../api/apiPath.js'
import { checkSettingsEnvelope, toApiError } from '../../api/envelope.js'
import { http } from '../../api/http.js'
import { isPlainObject } from '../../api/payload.js'
import { text } from '../../session/readers.js'

export const NotificationSettingsFallback = Object.freeze({
  listSounds: '获取提示音列表失败',
  getSetting: '获取通知设置失败',
  updateSetting: '更新通知设置失败',
})

export const DEFAULT_SOUND_KEY = 'sound_8'
export const NOTIFICATION_FLAGS = Object.freeze(['systemPushEnabled', 'inAppBannerEnabled', 'inAppSoundEnabled', 'inAppVibrateEnabled'])

export const DEFAULT_REMOTE_SETTINGS = Object.freeze({
  soundKey: DEFAULT_SOUND_KEY,
  callSoundKey: DEFAULT_SOUND_KEY,
  systemPushEnabled: true,
  inAppBannerEnabled: true,
  inAppSoundEnabled: true,
  inAppVibrateEnabled: true,
})

const SOUND_FIELDS = ['soundKey', 'name', 'callName', 'iosSoundFile', 'androidChannelId', 'iosCallSoundFile', 'androidCallChannelId', 'status']

// A server flag as a boolean: "0" (or 0, "true") is on, "1" (or 1, "false") off; a
// boolean stays; anything else is the default, on.
export function serverFlag(value) {
  if (typeof value === 'boolean') return value
  if (value === 0) return true
  if (value === 1) return false
  if (typeof value === 'string') {
    const word = value.trim().toLowerCase()
    if (word === '0' || word === 'true') return true
    if (word === '1' || word === 'false') return false
  }
  return true
}

export const toServerFlag = (on) => (on ? '0' : '1')

// A sound option with every field a trimmed text.
export function soundOption(entry) {
  const source = isPlainObject(entry) ? entry : {}
  return Object.fromEntries(SOUND_FIELDS.map((field) => [field, text(source[field])]))
}

export function settingsFromServer(data) {
  const source = isPlainObject(data) ? data : {}
  const settings = {
    soundKey: text(source.soundKey) || DEFAULT_SOUND_KEY,
    callSoundKey: text(source.callSoundKey) || text(source.call_sound_key) || DEFAULT_SOUND_KEY,
  }
  for (const flag of NOTIFICATION_FLAGS) settings[flag] = serverFlag(source[flag])
  return settings
}

export function settingsToServer(settings) {
  const body = { soundKey: text(settings.soundKey) || DEFAULT_SOUND_KEY, callSoundKey: text(settings.callSoundKey) || DEFAULT_SOUND_KEY }
  for (const flag of NOTIFICATION_FLAGS) body[flag] = toServerFlag(settings[flag] !== false)
  return body
}

export function createNotificationSettingsRepository(client) {
  async function attempt(fallback, work) {
    let raw
    try {
      raw = (await work()).data
    } catch (error) {
      throw new Error(toApiError(error, fallback).message, { cause: error })
    }
    return checkSettingsEnvelope(raw, fallback).data
  }

  return {
    // The listed options that have a key and are not switched off.
    listSounds: async () => {
      const data = await attempt(NotificationSettingsFallback.listSounds, () => client.get(ApiPath.appUserNotificationSounds))
      return (Array.isArray(data) ? data : []).map(soundOption).filter((option) => option.soundKey && (option.status === '' || option.status === '0'))
    },
    getSetting: async () => settingsFromServer(await attempt(NotificationSettingsFallback.getSetting, () => client.get(ApiPath.appUserNotificationSetting))),
    updateSetting: async (settings) => {
      await attempt(NotificationSettingsFallback.updateSetting, () => client.put(ApiPath.appUserNotificationSetting, settingsToServer(settings ?? {})))
    },
  }
}

export const notificationSettingsRepository = createNotificationSettingsRepository(http)
