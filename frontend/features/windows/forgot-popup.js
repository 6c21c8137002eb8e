// The forgot-password window: the sign-in area's view alone; the account directory, which
// a sign-out through the request layer updates in any window.
import * as accounts from '../accounts/index.js'
import * as forgotPassword from '../auth/forgotPasswordView.js'

export { default as ROOT } from '../../app/PopupApp.vue'

export const AREAS = Object.freeze([forgotPassword, accounts])
