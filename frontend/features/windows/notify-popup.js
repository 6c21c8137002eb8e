// The tray popup: the message attention view alone, not the notify area's services,
// which run in the main window.
import * as notifyPopup from '../notify/popupView.js'

export const AREAS = Object.freeze([notifyPopup])
