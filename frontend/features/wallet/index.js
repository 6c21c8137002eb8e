// Wallet: balances, recharge, withdraw, transfer, bills, real-name verification and the
// fund password. Other areas mount the views through these lazy loaders.
export const MeWalletView = () => import('./components/MeWalletView.vue')
export const MeKycView = () => import('./components/MeKycView.vue')
// Setting or changing the fund password (props `changing`; emits `close`, `done`).
export const FundPasswordSetupDialog = () => import('./components/FundPasswordSetupDialog.vue')
// The income account's visibility (the market's wallet chip).
export { walletRepository } from './walletRepository.js'
// Waiting for a payment order (membership and deposits wait as recharges do).
export { PAYMENT_TIMEOUT_CODE, isAbort, waitForPayment } from './paymentWait.js'
