// The avatar picker window: the profile area's views, and the account directory, which
// a sign-out through the request layer updates in any window.
import { vueRoot } from '../../app/vueRoot.js'
import PopupApp from '../../app/PopupApp.vue'
import * as accounts from '../accounts/index.js'
import * as profile from '../profile/index.js'

export const mount = vueRoot(PopupApp)

export const AREAS = Object.freeze([profile, accounts])
