// Reports and ban details: the report dialog (opened by "zq:open-report-dialog") and the
// ban detail dialog, both laid over the main window.
import { closeBanDetail, openBanDetail, openReportDialog } from './moderation.js'
import { banDetailFromBlackroom, banDetailFromExtra } from './reportTexts.js'

export const overlays = {
  'report-dialog': () => import('./components/ReportDialog.vue'),
  'ban-detail': () => import('./components/BanDetailDialog.vue'),
}

// A page the end-to-end harness marked before any script ran can open the dialogs; a
// normal page exposes nothing.
export function install() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloReports = Object.freeze({ openReportDialog, openBanDetail, closeBanDetail, banDetailFromExtra, banDetailFromBlackroom })
}
