/*
 * Each window's copy of the shell's key/value store. The whole store is read once
 * when the page starts (and again on `reloadStorage`); reads are served from the copy; writes change the copy at
 * once and go to the shell without waiting, in the order they were made.
 *
 * Inside the shell nothing ever goes to the web view's local storage: the store
 * holds tokens and other secrets that the shell keeps sealed at rest. Outside the
 * shell (a plain browser in development) the copy is only kept in memory.
 *
 * In a window drawn with Vue the copy is reactive (app/reactiveStorage.js), so views that
 * read a key follow every write of the window; the tray's window, drawn without Vue, keeps
 * it plain and loads no Vue.
 */
import { isDesktopShell } from './bridge/index.js'
import { listAuthStorageEntries, removeAuthStorageKey, setAuthStorageValue } from './shell.js'

export const StorageKeys = Object.freeze({
  bestBaseUrl: 'best_base_url',
  accessToken: 'access_token',
  refreshToken: 'refresh_token',
  userSig: 'user_sig',
  imUserId: 'im_user_id',
  userInfoCache: 'user_info_cache',
  lastGrantType: 'last_grant_type',
  autoLoginEnabled: 'auto_login_enabled',
  autoLoginUserId: 'auto_login_user_id',
  activeUserId: 'active_user_id',
  rememberedAccounts: 'remembered_accounts',
  selectedUsername: 'selected_username',
  rememberedEmail: 'remembered_email',
  protocolAgreed: 'protocol_agreed',
  registerPrefetchConfig: 'register_prefetch_config',
  registerPrefetchCaptcha: 'register_prefetch_captcha',
  imBootstrapConfigCache: 'im_bootstrap_config_cache',
  lockScreenEnabled: 'lock_screen_enabled',
  lockScreenPassword: 'lock_screen_password',
  lockScreenHint: 'lock_screen_hint',
  windowCloseAction: 'window_close_action',
  windowCloseNoPrompt: 'window_close_no_prompt',
  escCloseEnabled: 'esc_close_enabled',
  privacyShowReadStatus: 'privacy_show_read_status',
  privacyShowOnlineStatus: 'privacy_show_online_status',
  privacyShowSelfAvatar: 'privacy_show_self_avatar',
  notificationSoundEnabled: 'notification_sound_enabled',
  notificationSoundKey: 'notification_sound_key',
  notificationSoundOptionsCache: 'notification_sound_options_cache',
  notificationSoundSettingsCache: 'notification_sound_settings_cache',
  notificationSoundCacheSyncedAt: 'notification_sound_cache_synced_at',
  desktopMediaPermissionResetPending: 'desktop_media_permission_reset_pending',
  audioMessageRecordingPreferredMicrophoneId: 'audio_message_recording_preferred_microphone_id',
  audioMessageRecordingDeviceCatalog: 'audio_message_recording_device_catalog',
  emojiTabsCache: 'emoji_tabs_cache',
  emojiTabsCacheAt: 'emoji_tabs_cache_at',
  emojiFavoritesCache: 'emoji_favorites_cache',
  emojiFavoritesCacheAt: 'emoji_favorites_cache_at',
  emojiMyPacksCache: 'emoji_my_packs_cache',
  emojiMyPacksCacheAt: 'emoji_my_packs_cache_at',
  emojiMyPanelPacksCache: 'emoji_my_panel_packs_cache',
  emojiMyPanelPacksCacheAt: 'emoji_my_panel_packs_cache_at',
  emojiPackCachePrefix: 'emoji_pack_cache_',
  emojiPackCacheAtPrefix: 'emoji_pack_cache_at_',
  recentDefaultEmojiPrefix: 'recent_default_emoji_',
  emojiCacheLastClearedAt: 'emoji_cache_last_cleared_at',
  uiBlurEnabled: 'ui_blur_enabled',
  uiShadowEnabled: 'ui_shadow_enabled',
  uiMenuTextEnabled: 'ui_menu_text_enabled',
  uiThemeMode: 'ui_theme_mode',
  uiLightThemeId: 'ui_light_theme_id',
  uiFontFamily: 'ui_font_family',
  uiFontScale: 'ui_font_scale',
  messageSendShortcut: 'message_send_shortcut',
  messageTranslationLanguage: 'message_translation_language',
  uiMainWindowSizePrefix: 'ui_main_window_size_',
  uiComposerHeightPrefix: 'ui_composer_height_',
  sidebarProviderHallPinned: 'sidebar_provider_hall_pinned',
  providerCenterPackageShowDetail: 'provider_center_package_show_detail',
})

let copy = new Map()
let ready = false
let loading = null
// Keys written or removed before the first load or while a load ran: the page's later
// word wins over what the listing returned.
const changedDuringLoad = new Map()

const keyText = (key) => String(key ?? '')
const valueText = (value) => (value == null ? '' : String(value))

// Sent in call order; the shell's answer is not awaited and a failure is not
// reported: the copy keeps the new state.
function send(command) {
  if (!isDesktopShell()) return
  command().catch(() => {})
}

function listedEntries(entries) {
  const listed = new Map()
  if (!Array.isArray(entries)) return listed
  for (const entry of entries) {
    if (!entry || typeof entry !== 'object') continue
    const key = keyText(entry.key).trim()
    if (key === '') continue
    listed.set(key, valueText(entry.value))
  }
  return listed
}

// Only what changed is touched, so views reading an unchanged key do not update.
function adopt(listed) {
  for (const key of [...copy.keys()]) if (!listed.has(key)) copy.delete(key)
  for (const [key, value] of listed) if (copy.get(key) !== value) copy.set(key, value)
}

function load() {
  loading = listAuthStorageEntries()
    .then(
      (entries) => adopt(listedEntries(entries)),
      // A first load that fails leaves an empty store; a reload keeps the copy it had.
      () => {
        if (!ready) copy.clear()
      },
    )
    .then(() => {
      for (const [key, value] of changedDuringLoad) {
        if (value === null) copy.delete(key)
        else copy.set(key, value)
      }
    })
    .finally(() => {
      changedDuringLoad.clear()
      ready = true
      loading = null
    })
  return loading
}

export function initStorage() {
  if (!isDesktopShell() || ready) return Promise.resolve()
  return loading ?? load()
}

// Reads the whole store again, so that what other windows wrote since this page loaded
// reaches the copy (initStorage reads only once). A reload already running is joined.
export function reloadStorage() {
  if (!isDesktopShell()) return Promise.resolve()
  return loading ?? load()
}

export const isStorageReady = () => ready

// Puts an observed view of the same copy in its place (Vue's shallowReactive): reads and
// writes from then on go through it. Called before anything reads the copy reactively.
export function observeStorageCopy(observe) {
  copy = observe(copy)
}

export const storage = {
  get(key) {
    const value = copy.get(keyText(key))
    return value === undefined ? null : value
  },

  set(key, value) {
    const k = keyText(key)
    const v = valueText(value)
    copy.set(k, v)
    if ((!ready || loading) && isDesktopShell()) changedDuringLoad.set(k, v)
    send(() => setAuthStorageValue(k, v))
  },

  remove(key) {
    const k = keyText(key)
    copy.delete(k)
    if ((!ready || loading) && isDesktopShell()) changedDuringLoad.set(k, null)
    send(() => removeAuthStorageKey(k))
  },

  keys() {
    return [...copy.keys()]
  },

  removeByPrefix(prefix) {
    const p = keyText(prefix)
    if (p === '') return
    for (const key of this.keys()) if (key.startsWith(p)) this.remove(key)
  },
}

// ---- per-user keys ----

const GUEST_SCOPE = 'guest'

const trimmed = (key) => (storage.get(key) ?? '').trim()

// The active account's id, else the chat user id, else "guest".
export function storageUserScope() {
  return trimmed(StorageKeys.activeUserId) || trimmed(StorageKeys.imUserId) || GUEST_SCOPE
}

// prefix + scope ("recent_default_emoji_" + scope).
export const userPrefixedKey = (prefix) => keyText(prefix) + storageUserScope()

// key + "_" + scope (the emoji caches).
export const userScopedKey = (key) => `${keyText(key)}_${storageUserScope()}`

// key + "::" + chat user id (workspace keys).
export const chatUserKey = (key, imUserId) => `${keyText(key)}::${keyText(imUserId).trim()}`

// ---- values other windows wrote ----

// Takes values just read from the shell (null: absent there) into this copy without
// sending them back, which could overwrite a newer write of another window.
export function adoptSharedEntries(values) {
  for (const [key, value] of Object.entries(values ?? {})) {
    const k = keyText(key)
    if (value === null || value === undefined) copy.delete(k)
    else copy.set(k, valueText(value))
  }
}
