// The HR workbench: the "hr-workbench" section (dashboard, applications, the providers HR
// keeps) and HR's repository.
export const sections = {
  'hr-workbench': () => import('./components/HrWorkbenchPane.vue'),
}
