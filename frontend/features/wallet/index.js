/*
 * Main files: walletRepository.js, paymentWait.js (the one payment wait),
 * components/MeWalletView.vue (composables/useWalletView.js), WalletRechargeDialog
 * (useRecharge.js), WalletWithdrawDialog, WalletTransferDialog, MeKycView (useKyc.js),
 * FundPasswordSetupDialog. Stand-in: areas/wallet, security. E2E: wallet.test.mjs.
 */
// Wallet: balances, recharge, withdraw, transfer, bills, real-name verification and the
// fund password. Other areas mount the views through these lazy loaders.
export const MeWalletView = () => import('./components/MeWalletView.vue')
export const MeKycView = () => import('./components/MeKycView.vue')
// Setting or changing the fund password (props `changing`; emits `close`, `done`).
export const FundPasswordSetupDialog = () => import('./components/FundPasswordSetupDialog.vue')
// The income account's visibility (the market's wallet chip).
export { PREFERRED_PAY_CHANNEL, walletRepository } from './walletRepository.js'
