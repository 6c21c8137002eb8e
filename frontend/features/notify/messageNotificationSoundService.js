/*
 * The sounds that announce new messages: eight sounds shipped with the page, the user's
 * choice and on/off switch (kept in the store and on the server with the other
 * notification flags), one reusable player for in-app sounds and overlapping players for
 * desktop attention. Server failures never reach the user: the caches and defaults stay.
 */
import { StorageKeys, storage } from '../../app/storage.js'
import { imService } from '../../session/chat/imService.js'
import {
  DEFAULT_REMOTE_SETTINGS,
  DEFAULT_SOUND_KEY,
  NOTIFICATION_FLAGS,
  notificationSettingsRepository,
  soundOption,
} from './notificationSettingsRepository.js'

export const SOUND_URL_MAP = Object.freeze({
  sound_1: '/audio/msg_sound_1.wav',
  sound_2: '/audio/msg_sound_2.mp3',
  sound_3: '/audio/msg_sound_3.mp3',
  sound_4: '/audio/msg_sound_4.wav',
  sound_5: '/audio/msg_sound_5.wav',
  sound_6: '/audio/msg_sound_6.wav',
  sound_7: '/audio/msg_sound_7.wav',
  sound_8: '/audio/msg_sound_8.wav',
})
export const SOUND_KEYS = Object.freeze(Object.keys(SOUND_URL_MAP))

export const FALLBACK_SOUND_OPTIONS = Object.freeze(
  SOUND_KEYS.map((soundKey, index) =>
    Object.freeze({
      soundKey,
      name: `提示音 ${index + 1}`,
      callName: '',
      iosSoundFile: '',
      androidChannelId: '',
      iosCallSoundFile: '',
      androidCallChannelId: '',
      status: '0',
    }),
  ),
)

const cloneOptions = (options) => options.map((option) => ({ ...option }))

// Always the eight fixed entries in their order; a key the server lists takes its fields
// (the fixed name where the server's is blank); keys outside the eight are dropped.
export function mergeSoundOptions(serverList) {
  const listed = new Map()
  for (const entry of Array.isArray(serverList) ? serverList : []) {
    const option = soundOption(entry)
    if (SOUND_KEYS.includes(option.soundKey) && !listed.has(option.soundKey)) listed.set(option.soundKey, option)
  }
  return FALLBACK_SOUND_OPTIONS.map((fixed) => {
    const server = listed.get(fixed.soundKey)
    return server ? { ...server, name: server.name || fixed.name } : { ...fixed }
  })
}

// One of the eight keys listed in `options` or the fixed set; anything else is the default.
export function validSoundKey(key, options = FALLBACK_SOUND_OPTIONS) {
  const value = typeof key === 'string' ? key.trim() : ''
  if (!SOUND_KEYS.includes(value)) return DEFAULT_SOUND_KEY
  const listed = [...options, ...FALLBACK_SOUND_OPTIONS].some((option) => option.soundKey === value)
  return listed ? value : DEFAULT_SOUND_KEY
}

export const soundUrlOf = (key) => SOUND_URL_MAP[validSoundKey(key)] ?? SOUND_URL_MAP[DEFAULT_SOUND_KEY]

// Cached settings with every field of the wrong type back at its default.
export function settingsFromCache(value) {
  const source = value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {}
  const settings = { ...DEFAULT_REMOTE_SETTINGS }
  for (const key of ['soundKey', 'callSoundKey']) if (typeof source[key] === 'string' && source[key].trim()) settings[key] = source[key].trim()
  for (const flag of NOTIFICATION_FLAGS) if (typeof source[flag] === 'boolean') settings[flag] = source[flag]
  return settings
}

function readJson(text) {
  if (typeof text !== 'string' || !text.trim()) return null
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}

const browserAudio = (src) => {
  const audio = new Audio(src)
  audio.preload = 'auto'
  return audio
}

function rewind(player) {
  try {
    player.pause()
    player.currentTime = 0
  } catch {
    // a player that failed to load has nothing to stop
  }
}

const started = (player) => {
  try {
    return Promise.resolve(player.play())
  } catch (error) {
    return Promise.reject(error)
  }
}

/**
 * deps (the page's own by default):
 *   storage          the key/value mirror (get, set)
 *   repository       listSounds, getSetting, updateSetting
 *   isChatSignedIn() whether the chat client is signed in
 *   createAudio(src) a new player for a sound file
 *   isPageVisible()  whether the page is visible
 *   now()            epoch ms
 */
export class MessageNotificationSoundService {
  constructor(deps = {}) {
    this.deps = {
      storage,
      repository: notificationSettingsRepository,
      isChatSignedIn: () => imService.isLoggedIn,
      createAudio: browserAudio,
      isPageVisible: () => typeof document === 'undefined' || document.visibilityState === 'visible',
      now: () => Date.now(),
      ...deps,
    }
    this.initialized = false
    this.soundEnabled = true
    this.soundKey = DEFAULT_SOUND_KEY
    this.remoteSettings = { ...DEFAULT_REMOTE_SETTINGS }
    this.sounds = cloneOptions(FALLBACK_SOUND_OPTIONS)
    this.syncedAt = 0
    this.player = null
    this.playerSource = ''
    this.desktopPlayers = new Set()
  }

  // Once per page: the caches and the stored choice.
  init() {
    if (this.initialized) return
    this.initialized = true
    const store = this.deps.storage
    const cachedOptions = readJson(store.get(StorageKeys.notificationSoundOptionsCache))
    const usable = Array.isArray(cachedOptions) && cachedOptions.some((entry) => soundOption(entry).soundKey)
    this.sounds = usable ? mergeSoundOptions(cachedOptions) : cloneOptions(FALLBACK_SOUND_OPTIONS)
    const cachedSettings = readJson(store.get(StorageKeys.notificationSoundSettingsCache))
    this.remoteSettings = cachedSettings ? settingsFromCache(cachedSettings) : { ...DEFAULT_REMOTE_SETTINGS }
    const storedEnabled = store.get(StorageKeys.notificationSoundEnabled)
    this.soundEnabled = storedEnabled === null || storedEnabled === undefined ? this.remoteSettings.inAppSoundEnabled : storedEnabled !== '0'
    const storedKey = store.get(StorageKeys.notificationSoundKey)
    this.soundKey = validSoundKey(typeof storedKey === 'string' && storedKey.trim() ? storedKey : this.remoteSettings.soundKey, this.sounds)
    this.remoteSettings.soundKey = this.soundKey
    this.remoteSettings.inAppSoundEnabled = this.soundEnabled
    const syncedAt = Number(store.get(StorageKeys.notificationSoundCacheSyncedAt))
    this.syncedAt = Number.isFinite(syncedAt) && syncedAt > 0 ? syncedAt : 0
  }

  // After the chat sign-in: the server's list and settings replace the cached ones.
  async onLoginCompleted() {
    this.init()
    if (!this.deps.isChatSignedIn()) return
    try {
      await this.syncSounds()
      const server = await this.deps.repository.getSetting()
      const settings = { ...DEFAULT_REMOTE_SETTINGS, ...server }
      this.soundEnabled = settings.inAppSoundEnabled
      this.soundKey = validSoundKey(settings.soundKey, this.sounds)
      settings.soundKey = this.soundKey
      this.remoteSettings = settings
      if (!this.soundEnabled) this.stop()
      this.syncedAt = this.deps.now()
      this.persist()
    } catch (error) {
      console.warn('[notificationSound] settings sync failed', error)
    }
  }

  async syncSounds() {
    this.init()
    try {
      const list = await this.deps.repository.listSounds()
      if (list.length) {
        const merged = mergeSoundOptions(list)
        if (JSON.stringify(merged) !== JSON.stringify(this.sounds)) this.sounds = merged
      }
      this.soundKey = validSoundKey(this.soundKey, this.sounds)
      this.remoteSettings.soundKey = this.soundKey
      this.syncedAt = this.deps.now()
      this.persist()
    } catch (error) {
      console.warn('[notificationSound] sound list sync failed', error)
    }
    return this.soundOptions()
  }

  // Writes the choice, the caches and the sync time.
  persist() {
    const store = this.deps.storage
    this.remoteSettings.soundKey = this.soundKey
    this.remoteSettings.inAppSoundEnabled = this.soundEnabled
    store.set(StorageKeys.notificationSoundEnabled, this.soundEnabled ? '1' : '0')
    store.set(StorageKeys.notificationSoundKey, this.soundKey)
    store.set(StorageKeys.notificationSoundSettingsCache, JSON.stringify(this.remoteSettings))
    store.set(StorageKeys.notificationSoundOptionsCache, JSON.stringify(this.sounds))
    if (this.syncedAt > 0) store.set(StorageKeys.notificationSoundCacheSyncedAt, String(this.syncedAt))
  }

  #mayReachServer() {
    if (this.deps.isChatSignedIn()) return true
    const store = this.deps.storage
    return [StorageKeys.accessToken, StorageKeys.refreshToken].some((key) => String(store.get(key) ?? '').trim() !== '')
  }

  // Failures are left for the next change to retry.
  async syncCurrentSettingsToServer() {
    this.init()
    if (!this.#mayReachServer()) return
    try {
      await this.deps.repository.updateSetting({ ...this.remoteSettings, soundKey: this.soundKey, inAppSoundEnabled: this.soundEnabled })
      this.syncedAt = this.deps.now()
      this.deps.storage.set(StorageKeys.notificationSoundCacheSyncedAt, String(this.syncedAt))
    } catch (error) {
      console.warn('[notificationSound] settings upload failed', error)
    }
  }

  async setSoundKey(key, { syncRemote = true } = {}) {
    this.init()
    const valid = validSoundKey(key, this.sounds)
    if (valid === this.soundKey) return
    this.soundKey = valid
    this.persist()
    if (syncRemote) await this.syncCurrentSettingsToServer()
  }

  async setEnabled(on, { syncRemote = true } = {}) {
    this.init()
    this.soundEnabled = on === true
    if (!this.soundEnabled) this.stop()
    this.persist()
    if (syncRemote) await this.syncCurrentSettingsToServer()
  }

  async setBannerEnabled(on) {
    this.init()
    this.remoteSettings.inAppBannerEnabled = on === true
    this.deps.storage.set(StorageKeys.notificationSoundSettingsCache, JSON.stringify(this.remoteSettings))
    await this.syncCurrentSettingsToServer()
  }

  isEnabled() {
    this.init()
    return this.soundEnabled
  }
  currentSoundKey() {
    this.init()
    return this.soundKey
  }
  soundOptions() {
    this.init()
    return cloneOptions(this.sounds)
  }
  currentSoundName() {
    this.init()
    return this.sounds.find((option) => option.soundKey === this.soundKey)?.name ?? ''
  }
  cacheSyncedAt() {
    this.init()
    return this.syncedAt
  }
  isBannerEnabled() {
    this.init()
    return this.remoteSettings.inAppBannerEnabled
  }
  currentSettingsSnapshot() {
    this.init()
    return { soundEnabled: this.soundEnabled, soundKey: this.soundKey, bannerEnabled: this.remoteSettings.inAppBannerEnabled }
  }

  // A change another window made: booleans only where they are booleans, the key made valid.
  applyExternalSettingsUpdate(update = {}) {
    this.init()
    const source = update !== null && typeof update === 'object' ? update : {}
    if (typeof source.soundEnabled === 'boolean') {
      this.soundEnabled = source.soundEnabled
      if (!this.soundEnabled) this.stop()
    }
    if (typeof source.bannerEnabled === 'boolean') this.remoteSettings.inAppBannerEnabled = source.bannerEnabled
    if (source.soundKey !== undefined) this.soundKey = validSoundKey(source.soundKey, this.sounds)
    this.persist()
  }

  // The in-app sound: only when sounds are on and the page is visible.
  play() {
    this.init()
    if (!this.soundEnabled || !this.deps.isPageVisible()) return
    this.#playOnSharedPlayer(soundUrlOf(this.soundKey))
  }

  // The settings preview, whatever the switch and the page's visibility.
  playPreviewForKey(key) {
    this.init()
    this.#playOnSharedPlayer(soundUrlOf(validSoundKey(key, this.sounds)))
  }

  #playOnSharedPlayer(source) {
    try {
      if (this.player && this.playerSource !== source) {
        rewind(this.player)
        this.player = null
      }
      if (!this.player) {
        this.player = this.deps.createAudio(source)
        this.playerSource = source
      } else this.player.pause()
      this.player.currentTime = 0
      started(this.player).catch(() => {})
    } catch {
      // a sound that cannot play is skipped
    }
  }

  // The desktop attention sound: its own player each time, so sounds may overlap.
  playForDesktopNotification() {
    this.init()
    if (!this.soundEnabled) return
    let player
    try {
      player = this.deps.createAudio(soundUrlOf(this.soundKey))
    } catch {
      return
    }
    const finish = () => {
      rewind(player)
      this.desktopPlayers.delete(player)
    }
    this.desktopPlayers.add(player)
    player.addEventListener?.('ended', finish, { once: true })
    player.addEventListener?.('error', finish, { once: true })
    started(player).catch(finish)
  }

  stop() {
    if (this.player) rewind(this.player)
    for (const player of this.desktopPlayers) rewind(player)
    this.desktopPlayers.clear()
  }
}

export const messageNotificationSoundService = new MessageNotificationSoundService()
