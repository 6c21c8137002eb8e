// Reports and ban details: the report dialog (opened by "zq:open-report-dialog") and the
// ban detail dialog, both laid over the main window.

export const overlays = {
  'report-dialog': () => import('./components/ReportDialog.vue'),
  'ban-detail': () => import('./components/BanDetailDialog.vue'),
}

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()
