// Account security: the repository of the security calls, the phone pattern and SMS
// countdown the sign-in and youth views share, and the cancellation dialog.
export { accountSecurityRepository } from './securityRepository.js'
export { MOBILE_PHONE_PATTERN } from './labels.js'
export { useSmsCountdown } from './composables/useSmsCountdown.js'
// The cancellation dialog (mounted where it opens; emits `close`).
export const loadCancelAccountDialog = () => import('./components/CancelAccountDialog.vue')
export { kycStateOf, walletStateOf } from './securityRepository.js'
export { digitsOnly, kycStatusDetail, kycStatusLabel, maskPhone, needsWalletSetup, phoneOfUser, smsButtonLabel } from './labels.js'
