// The auth area's start-up hooks and overlays. The gate and what it needs load when the
// main window's start first asks for them, so popup windows never load them.
import { askRootConfirm } from './rootConfirm.js'

// Kept once loaded: an import() of a loaded module still answers a task later, and the
// gate's first request should not wait behind whatever the page renders meanwhile.
let loadedStartup = null
const startup = () => (loadedStartup ? Promise.resolve(loadedStartup) : import('./startup.js').then((module) => (loadedStartup = module)))
const privacy = () => import('./privacyConsent.js')

export const startupHooks = Object.freeze({
  // The gate follows the consent step: its module is at hand by then. A load that fails
  // here fails again, and is reported, in the gate.
  ensurePrivacyConsent: async () => {
    startup().catch(() => {})
    return (await privacy()).ensurePrivacyConsent()
  },
  runStartupGate: (setHint, askRetry, onLoginCertain) =>
    loadedStartup
      ? loadedStartup.runStartupGate(setHint, askRetry, onLoginCertain)
      : startup().then((module) => module.runStartupGate(setHint, askRetry, onLoginCertain)),
  prepareLoginView: async () => (await startup()).prepareLoginView(),
  confirm: askRootConfirm,
})

export const overlays = Object.freeze({
  'root-confirm': () => import('./components/RootConfirmDialog.vue'),
  'privacy-consent': () => import('./components/PrivacyConsentDialog.vue'),
  'lost-sign-in': () => import('./components/LostSignInDialog.vue'),
})

// The end of a stored sign-in, for the views that end one.
export const endSignIn = async () => (await startup()).endSignIn()
export const logoutAndClearSession = async () => (await startup()).logoutAndClearSession()
export const resumeWithLocalSession = async (setHint) => (await startup()).resumeWithLocalSession(setHint)
export const scheduleImSessionRetry = async (attempt) => (await startup()).scheduleImSessionRetry(attempt)
