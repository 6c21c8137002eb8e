// A page the end-to-end harness marked before any script ran can open the dialogs; a
// normal page exposes nothing.
import { closeBanDetail, openBanDetail, openReportDialog } from './moderation.js'
import { banDetailFromBlackroom, banDetailFromExtra } from './reportTexts.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloReports = Object.freeze({ openReportDialog, openBanDetail, closeBanDetail, banDetailFromExtra, banDetailFromBlackroom })
}
