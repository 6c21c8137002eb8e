/*
 * Main files: accountSwitch.js and switching.js (the switch over session/accountDirectory.js),
 * accountFlows.js (the root's switch, add and cancel-add flows), switchOnDemand.js.
 * E2E: accounts.test.mjs.
 */
// The switch between the accounts of the directory (session/accountDirectory.js), and the
// root's flows that run it.
import { setActiveAccountDiscarder } from '../../api/deps.js'
import { accountDirectory } from '../../session/accountDirectory.js'

// The root's switch, add and cancel-add flows, joined to the views' events.
export const overlays = {
  'account-flows': () => import('./components/AccountFlows.vue'),
}

// Run once by the areas registry: a sign-out of the request layer drops the active entry.
export function install() {
  setActiveAccountDiscarder(accountDirectory.discardActiveAccountRecord)
}
