// The forgot-password window: the sign-in area's view; the account directory, which a
// sign-out through the request layer updates in any window.
import * as accounts from '../accounts/index.js'
import * as auth from '../auth/index.js'

export const AREAS = Object.freeze([auth, accounts])
