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
