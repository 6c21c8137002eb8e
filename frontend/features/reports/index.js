// Reports, the blackroom and ban details: the repository and the texts the workspace's
// report and blackroom pages use, the report dialog (opened by "zq:open-report-dialog")
// and the ban detail dialog, both laid over the main window.
import { closeBanDetail, openBanDetail, openReportDialog } from './moderation.js'
import { banDetailFromBlackroom, banDetailFromExtra } from './reportTexts.js'

export {
  REPORT_SCENES,
  ReportFallback,
  createReportRepository,
  mapBlackroom,
  mapReason,
  mapTarget,
  mapUserReport,
  reportRepository,
} from './reportRepository.js'
export * from './reportTexts.js'
export { banDetailSlot, closeBanDetail, openBanDetail, openReportDialog } from './moderation.js'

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
