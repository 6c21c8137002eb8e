// Reports, the blackroom and ban details: the repository and the texts the workspace's
// report and blackroom pages use, the report dialog (opened by "zq:open-report-dialog")
// and the ban detail dialog, both laid over the main window.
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

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()
