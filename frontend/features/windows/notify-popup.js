// The tray popup: drawn in plain DOM, so this window loads no Vue at all; the message
// attention view alone, not the notify area's services, which run in the main window.
import * as notifyPopup from '../notify/popupView.js'

export { mountPlainPopup as mount } from '../../app/plainPopupRoot.js'

export const AREAS = Object.freeze([notifyPopup])
