// The target language of chat message translation: stored normalised; "auto" follows the
// browser's language when the list holds it, else Chinese.
import { text } from '../../../api/envelope.js'
import { StorageKeys, storage } from '../../../app/storage.js'

export const TRANSLATION_LANGUAGES = Object.freeze([
  { value: 'auto', label: '跟随系统' },
  { value: 'zh', label: '简体中文' },
  { value: 'en', label: 'English' },
  { value: 'ja', label: '日本語' },
  { value: 'ko', label: '한국어' },
  { value: 'fr', label: 'Français' },
  { value: 'de', label: 'Deutsch' },
  { value: 'es', label: 'Español' },
  { value: 'it', label: 'Italiano' },
  { value: 'tr', label: 'Türkçe' },
  { value: 'ru', label: 'Русский' },
  { value: 'pt', label: 'Português' },
  { value: 'id', label: 'Bahasa Indonesia' },
  { value: 'ms', label: 'Bahasa Melayu' },
])
const VALUES = new Set(TRANSLATION_LANGUAGES.map((language) => language.value))

export function normalizeTranslationLanguage(value) {
  const candidate = text(value).toLowerCase()
  return VALUES.has(candidate) ? candidate : 'auto'
}

export const readTranslationLanguage = () => normalizeTranslationLanguage(storage.get(StorageKeys.messageTranslationLanguage))

export function writeTranslationLanguage(value) {
  const normalized = normalizeTranslationLanguage(value)
  storage.set(StorageKeys.messageTranslationLanguage, normalized)
  return normalized
}

export function effectiveTranslationLanguage(stored = readTranslationLanguage(), browserLanguage = globalThis.navigator?.language) {
  const chosen = normalizeTranslationLanguage(stored)
  if (chosen !== 'auto') return chosen
  const primary = text(browserLanguage).split(/[-_]/)[0].toLowerCase() || 'zh'
  return primary !== 'auto' && VALUES.has(primary) ? primary : 'zh'
}
