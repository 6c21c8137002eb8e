// The settings window: its pane, the media operations it calls, and the account
// directory, which a sign-out through the request layer updates in any window.
import { vueRoot } from '../../app/vueRoot.js'
import PopupApp from '../../app/PopupApp.vue'
import * as accounts from '../accounts/index.js'
import * as media from '../media/index.js'
import * as settings from '../settings/index.js'

export const mount = vueRoot(PopupApp)

export const AREAS = Object.freeze([settings, media, accounts])
