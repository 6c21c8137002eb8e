/*
 * The first-run privacy consent of the main window. The gate waits for it; the dialog
 * (components/PrivacyConsentDialog.vue) shows while `privacyConsent.open` holds and
 * reports the answer here. A user who ticked the agreement at a sign-in has agreed
 * already.
 */
import { reactive } from 'vue'
import { exit } from '../../app/bridge/plugins.js'
import { openExternalUrl } from '../../app/bridge/openExternal.js'
import { StorageKeys, storage as pageStorage } from '../../app/storage.js'
import { baseUrlManager } from '../../api/http.js'

export const PRIVACY_CONSENT_KEY = 'privacy_consent_v1'
export const PRIVACY_CONSENT_GRANTED = 'granted'
export const AGREEMENT_PATHS = Object.freeze({ user: '/h5/page/user_agreement', privacy: '/h5/page/privacy_policy' })

export const privacyConsent = reactive({ open: false })

let waiting = []

export function needsPrivacyConsent(storage = pageStorage) {
  return storage.get(PRIVACY_CONSENT_KEY) !== PRIVACY_CONSENT_GRANTED && storage.get(StorageKeys.protocolAgreed) !== '1'
}

// Resolves once the user agreed (at once when they had).
export function ensurePrivacyConsent(storage = pageStorage) {
  if (!needsPrivacyConsent(storage)) return Promise.resolve()
  privacyConsent.open = true
  return new Promise((resolve) => waiting.push(resolve))
}

export function grantPrivacyConsent(storage = pageStorage) {
  storage.set(PRIVACY_CONSENT_KEY, PRIVACY_CONSENT_GRANTED)
  privacyConsent.open = false
  for (const resolve of waiting.splice(0)) resolve()
}

// Ends the program; a failure (or a page outside the shell) leaves the dialog open.
export async function leaveApp() {
  try {
    await exit(0)
  } catch {
    // stays on the dialog
  }
}

// The agreement page under the chosen server line, or the page's own origin without one.
export function agreementUrl(path, base = baseUrlManager.baseUrl, origin = globalThis.location?.origin ?? '') {
  const root = String(base || origin || '')
    .trim()
    .replace(/\/+$/, '')
  return root + path
}

export const openAgreement = (which) => openExternalUrl(agreementUrl(AGREEMENT_PATHS[which]))
