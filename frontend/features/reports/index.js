/*
 * Main files: reportRepository.js, reportTexts.js, moderation.js (ban detail slot),
 * components/ReportDialog.vue and the ban detail dialog. Stand-in: areas/reports.
 * E2E: notices.test.mjs, guards.test.mjs.
 */
// Reports and ban details: the report dialog (opened by "zq:open-report-dialog") and the
// ban detail dialog, both laid over the main window while it shows the workspace.

export const overlays = {
  reports: () => import('./components/ReportsOverlay.vue'),
}

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

// The calls and words the notice sheets (my reports, the blackroom) and the market's ticker read.
export { reportRepository } from './reportRepository.js'
export {
  blackroomReason,
  blackroomRestrictedLabel,
  blackroomTickerText,
  durationText,
  formatBanTime,
  reportPenaltyText,
  reportResultTitle,
  reportStatusMeta,
} from './reportTexts.js'
// The ban detail of a business notice (its extra fields, or the blackroom record it names).
export { openBanDetail } from './moderation.js'
export { banDetailFromBlackroom, banDetailFromExtra } from './reportTexts.js'
