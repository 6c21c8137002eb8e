// The about window: its view, and the account directory, which a sign-out through the
// request layer updates in any window.
import * as about from '../about/index.js'
import * as accounts from '../accounts/index.js'

export { default as ROOT } from '../../app/PopupApp.vue'

export const AREAS = Object.freeze([about, accounts])
