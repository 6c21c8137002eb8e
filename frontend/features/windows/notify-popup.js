// The tray popup: the popup root and the message attention view alone, not the notify
// area's services, which run in the main window.
import * as notifyPopup from '../notify/popupView.js'

export { default as ROOT } from '../../app/PopupApp.vue'

export const AREAS = Object.freeze([notifyPopup])
