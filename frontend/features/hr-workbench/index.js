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
