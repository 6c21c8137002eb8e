/*
 * The shell's own commands as the page calls them, one function each: a command's
 * name and the shape of its arguments are written here and nowhere else. The
 * framework plugins' commands go through bridge/plugins.js and bridge/index.js.
 */
import { invoke } from './bridge/index.js'

// ---- the key/value store ----

// The whole store as [{ key, value }].
export const listAuthStorageEntries = () => invoke('list_auth_storage_entries')
export const setAuthStorageValue = (key, value) => invoke('set_auth_storage_value', { key, value })
export const removeAuthStorageKey = (key) => invoke('remove_auth_storage_key', { key })

// ---- remembered accounts ----

// [{ account, password, uid, avatar, name, updated_at_ms }], newest first, at most 20.
// The shell keeps the passwords sealed at rest; the page never stores them itself.
export const listRememberedAccounts = () => invoke('list_remembered_accounts')
// record: { account, password, uid, avatar, name }; absent optionals as null.
export const upsertRememberedAccount = (record) => invoke('upsert_remembered_account', { record })
export const deleteRememberedAccount = (account) => invoke('delete_remembered_account', { account })

// ---- diagnostics ----

// One line into the shell's log (the chat sign-in steps write JSON texts here).
export const frontendDebugLog = (message) => invoke('frontend_debug_log', { message })

// One line into the shell's media log: the permission requests and their outcomes.
export const mediaDiagnosticLog = (message) => invoke('media_diagnostic_log', { message })

// ---- media permissions ----

// kind: "microphone" or "camera". The system's privacy gate for desktop applications:
// "enabled" | "disabled" | "not_determined" | "unsupported".
export const getWindowsPrivacyPermissionStatus = (kind) => invoke('get_windows_privacy_permission_status', { kind })
// Opens the system's privacy page of the kind; resolves whether it opened.
export const openWindowsPrivacySettings = (kind) => invoke('open_windows_privacy_settings', { kind })
// Forgets the web view's per-origin media decisions; in effect after a restart.
export const resetWindowsWebviewPermissionCache = () => invoke('reset_windows_webview_permission_cache')

// ---- deployment settings ----

// The scrambled runtime configuration (app/runtimeSecret.js reads it).
export const loadRuntimeSecretPayload = () => invoke('load_runtime_secret_payload')

// ---- windows ----

// Resolves true when the shell raised and focused the window itself.
export const bringWindowToFront = (label) => invoke('bring_window_to_front', { label })
export const applyWindowsRoundedCorners = () => invoke('apply_windows_rounded_corners')
// behavior: "hide" (to the tray) or "exit" (the process ends).
export const applyMainWindowCloseBehavior = (behavior) => invoke('apply_main_window_close_behavior', { behavior })
// What the main window's own close button does from now on: "hide" or "exit" (macOS).
export const setMainWindowCloseBehavior = (behavior) => invoke('set_main_window_close_behavior', { behavior })

// ---- instance profile ----

// { id, isDefault }: the profile slot this copy of the client claimed.
export const getAppInstanceProfile = () => invoke('get_app_instance_profile')

// ---- tray ----

// false leaves the icon registered without its image (the blink's dark half).
export const setMainTrayIconVisible = (visible) => invoke('set_main_tray_icon_visible', { visible: Boolean(visible) })
// The unread count the tray's tooltip shows; 0 or less shows none.
export const setMainTrayUnreadCount = (count) => invoke('set_main_tray_unread_count', { count: Math.trunc(Number(count) || 0) })

// ---- macOS ----

// The Dock's badge; the page sends it only when it runs on macOS.
export const setMacosDockBadge = (count) => invoke('set_macos_dock_badge', { count: Math.trunc(Number(count) || 0) })

// The macOS counterparts of the media permission commands.
export const openMacosPrivacySettings = (kind) => invoke('open_macos_privacy_settings', { kind })
export const getMacosMediaPermissionStatus = (kind) => invoke('get_macos_media_permission_status', { kind })
// Resolves true when the user allowed the kind.
export const requestMacosMediaPermission = (kind) => invoke('request_macos_media_permission', { kind })

// The notification permission: { available, authorization_status, ... }; a request
// resolves true when the user allowed it.
export const getMacosNotificationSettingsSummary = () => invoke('get_macos_notification_settings_summary')
export const requestMacosNotificationPermission = () => invoke('request_macos_notification_permission')
export const openMacosNotificationSettings = () => invoke('open_macos_notification_settings')

// ---- desktop update ----

// The update a signed release manifest offers ({ version, notes }), or null. The shell
// keeps it as the pending update for the install below.
export const desktopUpdateCheck = (manifestUrl) => invoke('desktop_update_check', { manifestUrl })
// Downloads, verifies and starts the pending update; `onEvent` (a bridge Channel) gets
// { event: "started", data: { contentLength } }, { event: "progress", data: { chunkLength } }
// and { event: "finished" }. On success the client restarts, so the call may not return.
export const desktopUpdateInstall = (onEvent) => invoke('desktop_update_install', { onEvent })

// ---- link preview ----

// { url } -> { href, title, description, iconUrl (or null) } of the page the address names.
export const fetchUrlPreviewMeta = (url) => invoke('fetch_url_preview_meta', { url })

// ---- emoji file cache ----

// { userId, packId (null when none), assetId, remoteUrl, hash, assetType (null when blank) }
// -> { filePath, previewFilePath (or null) } once the file is on disk.
export const cacheEmojiAsset = (args) => invoke('cache_emoji_asset', args)
// { userId, packId, assetId } -> { filePath, previewFilePath } or null when not cached.
export const resolveCachedEmojiAsset = (args) => invoke('resolve_cached_emoji_asset', args)
// -> { rootDir, totalBytes, assetCount, packCount } of the user's cache folder.
export const getEmojiCacheStats = (userId) => invoke('get_emoji_cache_stats', { userId })
// Empties the user's cache folder; answers the statistics afterwards.
export const clearEmojiCache = (userId) => invoke('clear_emoji_cache', { userId })
