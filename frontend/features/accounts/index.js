// The account directory and the switch between its accounts: what other areas may call.
import { setActiveAccountDiscarder } from '../../api/deps.js'
import { accountDirectory } from './accountDirectory.js'

export { storedAccountDisplayName, storedAccountSubtitle } from './accountDirectory.js'

export const { activeAccountId, recordCurrentAccount, clearAccountDirectory, listStoredAccounts, removeStoredAccount } = accountDirectory

// The switch needs the sign-in and chat services; they load with its first use.
const switching = () => import('./switching.js')
// switchToStoredAccount(targetId, previousId = the active account)
export const switchToStoredAccount = async (...args) => (await switching()).switchToStoredAccount(...args)
export const prepareAdditionalLogin = async () => (await switching()).prepareAdditionalLogin()

// The root's switch, add and cancel-add flows, joined to the views' events.
export const overlays = {
  'account-flows': () => import('./components/AccountFlows.vue'),
}

// Run once by the areas registry: a sign-out of the request layer drops the active entry.
export function install() {
  setActiveAccountDiscarder(accountDirectory.discardActiveAccountRecord)
}
