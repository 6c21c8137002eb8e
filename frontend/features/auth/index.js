// Signing in and out: what other areas may call.
import { authRepository } from './authRepository.js'
import { views as forgotPasswordViews } from './forgotPasswordView.js'

export { authRepository } from './authRepository.js'

// The cached user record every window shows, for the areas that only refresh it.
export const { refreshCachedUserInfo, syncBalanceAfterPayment } = authRepository

// The main window's start: the gate, the first-run consent, the lost sign-in mask.
export { startupHooks, overlays, endSignIn } from './startupHooks.js'

export const views = {
  login: () => import('./components/LoginView.vue'),
  ...forgotPasswordViews,
}
