// The avatar picker window: the profile area's views, and the account directory, which
// a sign-out through the request layer updates in any window.
import * as accounts from '../accounts/index.js'
import * as profile from '../profile/index.js'

export { default as ROOT } from '../../app/PopupApp.vue'

export const AREAS = Object.freeze([profile, accounts])
