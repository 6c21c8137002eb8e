// Signing in and out: what other areas may call.
import { authRepository } from './authRepository.js'
import { views as forgotPasswordViews } from './forgotPasswordView.js'

export { AuthTexts, GrantType, SmsCodeType, authRepository, resolveImUserIdFromUserInfo, resolveUserIdFromUserInfo } from './authRepository.js'
export { ensureImSession } from './imSession.js'

// The cached user record every window shows, for the areas that only refresh it.
export const { refreshCachedUserInfo, emitUserProfileUpdated, refreshUserInfoCacheAndBroadcast, syncBalanceAfterPayment } = authRepository

// The main window's start: the gate, the first-run consent, the lost sign-in mask.
export { startupHooks, overlays, endSignIn, logoutAndClearSession, resumeWithLocalSession, scheduleImSessionRetry } from './startupHooks.js'
export { getAppInstanceProfile, isDefaultAppInstance } from './instanceProfile.js'
export { askRootConfirm } from './rootConfirm.js'
export { clearDesktopAttention } from './desktopAttention.js'

export const views = {
  login: () => import('./components/LoginView.vue'),
  ...forgotPasswordViews,
}
