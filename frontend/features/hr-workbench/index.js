/*
 * Main files: hrWorkbenchRepository.js (every /app/staff/hr/ call; a 403 withdraws the
 * role), hrRecords.js (records, vocabularies, contract dates), components/HrWorkbenchPane.vue
 * with HrDashboard, HrApplicationsView, HrContractEditor, HrRelationsView.
 * Stand-in: areas/hr. E2E: hr_workbench.test.mjs.
 */
// The HR workbench: the "hr-workbench" section (dashboard, applications, the providers HR
// keeps) and HR's repository.
import { provideNoticeTargetReaders } from '../notices/index.js'
import { hrWorkbenchRepository } from './hrWorkbenchRepository.js'

export const sections = {
  'hr-workbench': () => import('./components/HrWorkbenchPane.vue'),
}

// Run once by the areas registry: an HR notice opens its application, or the relations
// once the application is approved.
export function install() {
  provideNoticeTargetReaders({ hrApplication: (id) => hrWorkbenchRepository.application(id) })
}
