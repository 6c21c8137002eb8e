// Each account's wallet and identity state, fund password (a salted digest only) with its
// run of wrong guesses, and cancellation application. Accounts start with a wallet not yet opened, no identity
// check and no application; the admin API moves them along as the operator would.
import { randomBytes, timingSafeEqual } from 'node:crypto'
import { hashPassword } from '../../accounts.mjs'

const initialWallet = () => ({ walletStatus: '0', kycStatus: '', realName: '', rejectReason: '', kycPhotoRequired: true })

// Wrong fund passwords in a row before the password is locked, and for how long.
export const FUND_PASSWORD_TRIES = 5
export const FUND_PASSWORD_LOCK_MS = 30 * 60 * 1000

export function createAccountSecurity({ hashCost } = {}) {
  const records = new Map() // account id (text) -> { wallet, fundPassword, cancel }

  function of(account) {
    const key = String(account.id)
    if (!records.has(key)) records.set(key, { wallet: initialWallet(), fundPassword: null, wrongGuesses: 0, lockedUntil: 0, cancel: null })
    return records.get(key)
  }

  return {
    wallet: (account) => ({ ...of(account).wallet, fundPasswordSet: of(account).fundPassword !== null }),
    changeWallet(account, values) {
      Object.assign(of(account).wallet, values)
    },
    setFundPassword(account, password) {
      const salt = randomBytes(16)
      Object.assign(of(account), { fundPassword: { salt, hash: hashPassword(password, salt, hashCost) }, wrongGuesses: 0, lockedUntil: 0 })
    },
    // When a locked fund password opens again (a time after `at`), else 0.
    fundPasswordLockedUntil: (account, at) => (of(account).lockedUntil > at ? of(account).lockedUntil : 0),
    // Like fundPasswordMatches, counting the guess: a right one clears the run, the last
    // wrong one of a run locks the password until `at` plus the lock time.
    guessFundPassword(account, password, at) {
      const record = of(account)
      const matches = this.fundPasswordMatches(account, password)
      if (matches === null) return null
      record.wrongGuesses = matches ? 0 : record.wrongGuesses + 1
      if (record.wrongGuesses >= FUND_PASSWORD_TRIES) Object.assign(record, { wrongGuesses: 0, lockedUntil: at + FUND_PASSWORD_LOCK_MS })
      return matches
    },
    // null when no fund password is set, else whether `password` is it.
    fundPasswordMatches(account, password) {
      const stored = of(account).fundPassword
      if (stored === null) return null
      return timingSafeEqual(stored.hash, hashPassword(String(password), stored.salt, hashCost))
    },
    // The latest application: { status, reason, auditNote, createTime }, or null.
    cancellation: (account) => of(account).cancel,
    setCancellation(account, application) {
      of(account).cancel = application
    },
    clear: () => records.clear(),
  }
}
