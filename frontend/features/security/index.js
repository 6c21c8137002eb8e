/*
 * Main files: securityRepository.js, labels.js (the page's rules and state labels),
 * composables/useSmsCodeStep.js, components/ChangePhoneDialog, LoginPasswordDialog,
 * CancelAccountDialog. Stand-in: areas/security, sms. E2E: me.test.mjs.
 */
// Account security: the repository of the security calls, the rules of the security
// page, and the dialogs that change the phone, the login password and cancel the account.
// Phone masks and the SMS countdown are in shared/, the wallet status in session/.
export { accountSecurityRepository } from './securityRepository.js'
export { isFundPasswordSet, kycStatusDetail, kycStatusLabel, securityAdvice, securityItems, securityLevel } from './labels.js'
// The dialogs (mounted where they open). Cancellation emits `close`; the phone dialog
// `close`, `phone-changed` and `relogin`; the login password dialog `close` and `relogin`.
export const loadCancelAccountDialog = () => import('./components/CancelAccountDialog.vue')
export const loadChangePhoneDialog = () => import('./components/ChangePhoneDialog.vue')
export const loadLoginPasswordDialog = () => import('./components/LoginPasswordDialog.vue')
