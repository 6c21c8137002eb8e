// Joins this window's request layer to the page: the root view hears of a lost sign-in
// through "zq:unauthorized", and popup windows probe the server lines once.
import { raiseUnauthorized } from '../app/bootstrap.js'
import { configureStartupHooks } from '../app/startupHooks.js'
import { baseUrlManager, setUnauthorizedHandler } from './http.js'

export function installServerAccess() {
  setUnauthorizedHandler(raiseUnauthorized)
  configureStartupHooks({ probeLinesForPopup: () => baseUrlManager.initForStartup() })
}
