/*
 * Main files: securityRepository.js, labels.js (phone masks, SMS labels),
 * composables/useSmsCountdown.js, components/ChangePhoneDialog, LoginPasswordDialog,
 * CancelAccountDialog. Stand-in: areas/security, sms. E2E: me.test.mjs.
 */
// Account security: the repository of the security calls, the phone pattern and SMS
// countdown the sign-in and youth views share, the rules of the security page, and the
// dialogs that change the phone, the login password and cancel the account.
export { accountSecurityRepository } from './securityRepository.js'
export {
  MOBILE_PHONE_PATTERN,
  boundPhoneMask,
  isFundPasswordSet,
  kycStatusDetail,
  kycStatusLabel,
  needsWalletSetup,
  phoneBindingLabel,
  phoneOfUser,
  securityAdvice,
  securityItems,
  securityLevel,
  walletReady,
} from './labels.js'
export { useSmsCountdown } from './composables/useSmsCountdown.js'
// The dialogs (mounted where they open). Cancellation emits `close`; the phone dialog
// `close`, `phone-changed` and `relogin`; the login password dialog `close` and `relogin`.
export const loadCancelAccountDialog = () => import('./components/CancelAccountDialog.vue')
export const loadChangePhoneDialog = () => import('./components/ChangePhoneDialog.vue')
export const loadLoginPasswordDialog = () => import('./components/LoginPasswordDialog.vue')
export { kycStateOf, walletStateOf } from './securityRepository.js'
export { digitsOnly, maskPhone, smsButtonLabel } from './labels.js'
