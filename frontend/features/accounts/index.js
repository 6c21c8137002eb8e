// The account directory: what other areas may call. Switching between stored accounts
// builds on these operations.
import { setActiveAccountDiscarder } from '../../api/deps.js'
import { accountDirectory } from './accountDirectory.js'

export { ACCOUNT_DIRECTORY_KEY, createAccountDirectory, parseAccountDirectory } from './accountDirectory.js'

export const { readAccountDirectory, activeAccountId, syncActiveCredentials, recordCurrentAccount, discardActiveAccountRecord, clearAccountDirectory } =
  accountDirectory

// Run once by the areas registry: a sign-out of the request layer drops the active entry.
export function install() {
  setActiveAccountDiscarder(discardActiveAccountRecord)
}
