// Signing in and out: what other areas may call.
export { authRepository } from './authRepository.js'

// The main window's start: the gate, the first-run consent, the lost sign-in mask.
export { startupHooks, overlays, endSignIn, logoutAndClearSession, resumeWithLocalSession, scheduleImSessionRetry } from './startupHooks.js'
export { getAppInstanceProfile, isDefaultAppInstance } from './instanceProfile.js'
export { askRootConfirm } from './rootConfirm.js'
export { clearDesktopAttention } from './desktopAttention.js'
