// Account security: the repository of the security calls and the rules the security
// views share (phone masks, the SMS countdown, the security level, state labels).
export {
  EMPTY_CANCEL_STATUS,
  SecurityFallback,
  SecurityPath,
  VerifyMode,
  accountSecurityRepository,
  cancelStateOf,
  createAccountSecurityRepository,
  kycStateOf,
  verifyModeOf,
  walletStateOf,
} from './securityRepository.js'
export * from './labels.js'
export { SMS_COUNTDOWN_SECONDS, useSmsCountdown } from './composables/useSmsCountdown.js'
export { CANCEL_CODE_VALID_MS, CancelTexts, useCancelAccount } from './composables/useCancelAccount.js'
// The cancellation dialog (mounted where it opens; emits `close`).
export const loadCancelAccountDialog = () => import('./components/CancelAccountDialog.vue')
