/*
 * The interface settings (theme, light theme, font, font scale, menu labels): read
 * from and written to the storage mirror, applied to the document.
 */
import { StorageKeys, storage } from '../storage.js'
import { FontScaleObserver, applyFontScaleToSubtree, removeFontScale } from './fontScale.js'
import { THEME_ALIASES, resolvePalette } from './themes.js'

export const UI_FONT_SCALE_MIN = 0.85
export const UI_FONT_SCALE_MAX = 1.3

// Colour emoji come last, through the emoji-only face over the system's colour emoji font
// (app/styles.css), so text never takes their digits.
export const EMOJI_FONT_FALLBACK = "'Quillo Emoji'"

export const FONT_FAMILY_STACKS = Object.freeze({
  Default: `-apple-system, BlinkMacSystemFont, 'Segoe UI', sans-serif, ${EMOJI_FONT_FALLBACK}`,
  PingFang: `'PingFang', 'PingFang SC', 'Hiragino Sans GB', 'Microsoft YaHei', sans-serif, ${EMOJI_FONT_FALLBACK}`,
  AliFangYuan: `'AliFangYuan', 'AlimamaFangYuanTiVF', 'Alibaba PuHuiTi 3.0', 'PingFang SC', 'Hiragino Sans GB', 'Microsoft YaHei', sans-serif, ${EMOJI_FONT_FALLBACK}`,
})

const DARK_QUERY = '(prefers-color-scheme: dark)'

// A decimal within 0.85..1.3 with two decimals; anything that is not a number is 1.
export function clampFontScale(value) {
  const number = typeof value === 'number' ? value : Number.parseFloat(String(value ?? '1'))
  if (!Number.isFinite(number)) return 1
  const clamped = Math.min(UI_FONT_SCALE_MAX, Math.max(UI_FONT_SCALE_MIN, number))
  return Math.round(clamped * 100) / 100
}

const lowerTrim = (value) =>
  String(value ?? '')
    .trim()
    .toLowerCase()

export function normalizeUiSettings(settings = {}) {
  const s = settings && typeof settings === 'object' ? settings : {}
  const themeMode = lowerTrim(s.themeMode)
  const lightThemeId = lowerTrim(s.lightThemeId)
  return {
    blurEnabled: true,
    shadowEnabled: true,
    menuTextEnabled: s.menuTextEnabled !== false,
    fontFamily: s.fontFamily === 'PingFang' || s.fontFamily === 'AliFangYuan' ? s.fontFamily : 'Default',
    fontScale: clampFontScale(s.fontScale ?? '1'),
    themeMode: themeMode === 'light' || themeMode === 'dark' ? themeMode : 'system',
    lightThemeId: lightThemeId === 'green' || lightThemeId === 'yellow' ? lightThemeId : 'default',
  }
}

export function loadUiSettings(read = (key) => storage.get(key)) {
  const menuText = read(StorageKeys.uiMenuTextEnabled)
  return normalizeUiSettings({
    menuTextEnabled: menuText == null || menuText.trim() === '' ? true : menuText.trim() !== '0',
    fontFamily: read(StorageKeys.uiFontFamily),
    fontScale: read(StorageKeys.uiFontScale) ?? '1',
    themeMode: read(StorageKeys.uiThemeMode),
    lightThemeId: read(StorageKeys.uiLightThemeId),
  })
}

export function persistUiSettings(settings, write = (key, value) => storage.set(key, value)) {
  const s = normalizeUiSettings(settings)
  write(StorageKeys.uiBlurEnabled, '1')
  write(StorageKeys.uiShadowEnabled, '1')
  write(StorageKeys.uiMenuTextEnabled, s.menuTextEnabled ? '1' : '0')
  write(StorageKeys.uiFontFamily, s.fontFamily)
  write(StorageKeys.uiFontScale, s.fontScale.toFixed(2))
  write(StorageKeys.uiThemeMode, s.themeMode)
  write(StorageKeys.uiLightThemeId, s.lightThemeId)
  return s
}

// ---- applying ----

let latestApplied = null
let darkQuery = null
let fontScaleObserver = null

function prefersDark(view) {
  try {
    return Boolean(view.matchMedia?.(DARK_QUERY)?.matches)
  } catch {
    return false
  }
}

function watchSystemTheme(view) {
  if (darkQuery || typeof view.matchMedia !== 'function') return
  darkQuery = view.matchMedia(DARK_QUERY)
  const onChange = () => {
    if (latestApplied?.themeMode === 'system') applyUiSettingsToDom(latestApplied)
  }
  if (typeof darkQuery.addEventListener === 'function') darkQuery.addEventListener('change', onChange)
  else darkQuery.addListener?.(onChange)
}

export const resolveThemeMode = (settings, view = window) =>
  settings.themeMode === 'dark' || (settings.themeMode === 'system' && prefersDark(view)) ? 'dark' : 'light'

export function applyUiSettingsToDom(settings, doc = document) {
  const s = normalizeUiSettings(settings)
  latestApplied = s
  const view = doc.defaultView
  const root = doc.documentElement
  const scale = s.fontScale.toFixed(2)
  const resolved = resolveThemeMode(s, view)

  root.setAttribute('data-ui-blur', '1')
  root.setAttribute('data-ui-shadow', '1')
  root.setAttribute('data-ui-menu-text', s.menuTextEnabled ? '1' : '0')
  root.setAttribute('data-ui-font-family', s.fontFamily)
  root.setAttribute('data-ui-font-scale', scale)
  root.setAttribute('data-ui-theme-mode', s.themeMode)
  root.setAttribute('data-ui-theme-resolved', resolved)
  root.setAttribute('data-ui-light-theme-id', s.lightThemeId)
  root.style.setProperty('--ui-font-family', FONT_FAMILY_STACKS[s.fontFamily])
  root.style.setProperty('--ui-font-scale', scale)

  watchSystemTheme(view)

  const palette = resolvePalette(resolved, s.lightThemeId)
  for (const [name, value] of Object.entries(palette)) root.style.setProperty(name, value)
  for (const [alias, source] of THEME_ALIASES) root.style.setProperty(alias, palette[source])

  const body = doc.body
  if (body) {
    if (!fontScaleObserver) {
      fontScaleObserver = new FontScaleObserver(body, () => Number.parseFloat(root.getAttribute('data-ui-font-scale') ?? '1'))
    }
    if (s.fontScale === 1) {
      fontScaleObserver.stop()
      removeFontScale(body)
    } else {
      fontScaleObserver.start()
      applyFontScaleToSubtree(body, s.fontScale)
    }
  }
  return s
}

export const latestAppliedUiSettings = () => latestApplied
