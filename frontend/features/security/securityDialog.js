// How every security task's dialog card stands: over the window's task layer, at the end
// of the body, taking Escape first, with the test ids the security suites look for.
export const SECURITY_DIALOG = Object.freeze({
  layer: 'taskDialog',
  teleport: true,
  exclusive: true,
  transition: '',
  'data-testid': 'security-dialog-mask',
  testid: 'security-dialog',
  closeTestid: 'security-dialog-close',
})
