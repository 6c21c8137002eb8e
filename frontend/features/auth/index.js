/*
 * Main files: authRepository.js, startupGate.js / startup.js / startupHooks.js (the main
 * window's start: gate, consent, lost sign-in), completeSignIn.js, imSession.js (chat sign-in),
 * rememberedAccounts.js, forgotPasswordView.js, components/ (LoginView and its dialogs).
 * Stand-in: areas/auth, sms, scanLogin, app. E2E: signin.test.mjs, spine.test.mjs.
 */
// Signing in and out: what other areas may call.
import { views as forgotPasswordViews } from './forgotPasswordView.js'

export { authRepository } from './authRepository.js'
export { renameRememberedAccount } from './rememberedAccounts.js'

// The main window's start: the gate, the first-run consent, the lost sign-in mask.
export { startupHooks, overlays, endSignIn } from './startupHooks.js'

export const views = {
  login: () => import('./components/LoginView.vue'),
  ...forgotPasswordViews,
}
