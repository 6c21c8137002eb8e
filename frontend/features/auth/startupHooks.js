// The auth area's start-up hooks and overlays. The gate and what it needs load when the
// main window's start first asks for them, so popup windows never load them.
import { askRootConfirm } from './rootConfirm.js'

const startup = () => import('./startup.js')
const privacy = () => import('./privacyConsent.js')

export const startupHooks = Object.freeze({
  ensurePrivacyConsent: async () => (await privacy()).ensurePrivacyConsent(),
  runStartupGate: async (setHint, askRetry) => (await startup()).runStartupGate(setHint, askRetry),
  prepareLoginView: async () => (await startup()).prepareLoginView(),
  confirm: askRootConfirm,
})

export const overlays = Object.freeze({
  'root-confirm': () => import('./components/RootConfirmDialog.vue'),
  'privacy-consent': () => import('./components/PrivacyConsentDialog.vue'),
  'lost-sign-in': () => import('./components/LostSignInMask.vue'),
})

// The end of a stored sign-in, for the views that end one.
export const endSignIn = async () => (await startup()).endSignIn()
export const logoutAndClearSession = async () => (await startup()).logoutAndClearSession()
export const resumeWithLocalSession = async (setHint) => (await startup()).resumeWithLocalSession(setHint)
export const scheduleImSessionRetry = async (attempt) => (await startup()).scheduleImSessionRetry(attempt)
