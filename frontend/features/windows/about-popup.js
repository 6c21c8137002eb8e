// The about window: its view, and the account directory, which a sign-out through the
// request layer updates in any window.
import { vueRoot } from '../../app/vueRoot.js'
import PopupApp from '../../app/PopupApp.vue'
import * as about from '../about/index.js'
import * as accounts from '../accounts/index.js'

export const mount = vueRoot(PopupApp)

export const AREAS = Object.freeze([about, accounts])
