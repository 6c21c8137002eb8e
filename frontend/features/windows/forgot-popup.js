// The forgot-password window: the sign-in area's view alone; the account directory, which
// a sign-out through the request layer updates in any window.
import { vueRoot } from '../../app/vueRoot.js'
import PopupApp from '../../app/PopupApp.vue'
import * as accounts from '../accounts/index.js'
import * as forgotPassword from '../auth/forgotPasswordView.js'

export const mount = vueRoot(PopupApp)

export const AREAS = Object.freeze([forgotPassword, accounts])
