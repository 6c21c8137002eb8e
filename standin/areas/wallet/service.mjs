// What other areas ask of a wallet: its states, the identity steps, and the checks before a
// payment from the balance (frozen wallet, fund password with its lock), so no area reaches
// into the wallet's routes.
import { adultFrom, ageOn } from './identity.mjs'

export const WalletState = Object.freeze({ notOpened: '0', pendingSetup: '1', reviewing: '2', active: '3', frozen: '4' })

export const KycState = Object.freeze({ none: '', pending: '0', approved: '1', rejected: '2' })

export const FUND_PASSWORD = /^\d{6}$/

export const maskedRealName = (name) => (name.length <= 1 ? name : `${name[0]}${'*'.repeat(name.length - 1)}`)

// An approved identity makes the wallet active; a minor gets youth mode by law, until the
// 18th birthday. The age is read on the account's youth clock, the one its end is judged on.
// The full name stays in the ledger for the bank card's holder check; the status shows it masked.
export function approveIdentity(state, account, birth, realName) {
  state.security.changeWallet(account, { walletStatus: WalletState.active, kycStatus: KycState.approved, rejectReason: '', realName: maskedRealName(realName) })
  state.wallet.setVerifiedName(account, realName)
  if (ageOn(birth, state.youth.clockOf(account)) < 18) state.youth.configure(account, { enabled: true, forced: true, adultAt: adultFrom(birth) })
}

export function rejectIdentity(state, account, reason) {
  state.security.changeWallet(account, { walletStatus: WalletState.pendingSetup, kycStatus: KycState.rejected, rejectReason: reason })
}

// The refusal of a fund-password step, else null. Wrong guesses in a row lock the password
// for a while; while locked no guess is checked at all.
export function fundPasswordRefusal(state, account, password) {
  const lockedUntil = state.security.fundPasswordLockedUntil(account, state.now())
  if (lockedUntil) return fundPasswordLocked(lockedUntil - state.now())
  if (!FUND_PASSWORD.test(password)) return '请输入 6 位数字资金密码'
  const matches = state.security.guessFundPassword(account, password, state.now())
  if (matches === null) return '请先设置资金密码'
  if (matches) return null
  const locked = state.security.fundPasswordLockedUntil(account, state.now())
  return locked ? fundPasswordLocked(locked - state.now()) : '资金密码错误'
}

export const fundPasswordLocked = (ms) => `资金密码错误次数过多，请 ${Math.ceil(ms / 60000)} 分钟后再试`

export const WALLET_FROZEN = '钱包已冻结，请联系客服'

// The refusal of a payment from the balance, else null: a frozen wallet pays nothing, and
// says so before any password is looked at.
export function payRefusal(state, account, password) {
  if (state.security.wallet(account).walletStatus === WalletState.frozen) return WALLET_FROZEN
  return fundPasswordRefusal(state, account, password)
}

// The income identity: providers and order customer-service staff have one, else ''.
export const incomeIdentity = (state, account) =>
  state.workspace.isProvider(account) ? 'PROVIDER' : state.workspace.rolesOf(account).includes('ORDER_SERVICE') ? 'ORDER_SERVICE' : ''
