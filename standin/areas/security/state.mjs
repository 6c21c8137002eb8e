// Each account's wallet and identity state, fund password (a salted digest only) and
// cancellation application. Accounts start with a wallet not yet opened, no identity
// check and no application; the admin API moves them along as the operator would.
import { randomBytes, scryptSync, timingSafeEqual } from 'node:crypto'

const initialWallet = () => ({ walletStatus: '0', kycStatus: '', realName: '', rejectReason: '', kycPhotoRequired: true })

export function createAccountSecurity() {
  const records = new Map() // account id (text) -> { wallet, fundPassword, cancel }

  function of(account) {
    const key = String(account.id)
    if (!records.has(key)) records.set(key, { wallet: initialWallet(), fundPassword: null, cancel: null })
    return records.get(key)
  }

  return {
    wallet: (account) => ({ ...of(account).wallet, fundPasswordSet: of(account).fundPassword !== null }),
    changeWallet(account, values) {
      Object.assign(of(account).wallet, values)
    },
    setFundPassword(account, password) {
      const salt = randomBytes(16)
      of(account).fundPassword = { salt, hash: scryptSync(password, salt, 32) }
    },
    // null when no fund password is set, else whether `password` is it.
    fundPasswordMatches(account, password) {
      const stored = of(account).fundPassword
      if (stored === null) return null
      return timingSafeEqual(stored.hash, scryptSync(String(password), stored.salt, 32))
    },
    // The latest application: { status, reason, auditNote, createTime }, or null.
    cancellation: (account) => of(account).cancel,
    setCancellation(account, application) {
      of(account).cancel = application
    },
    clear: () => records.clear(),
  }
}
