// About and update: the about view of window "modal-about", and the desktop update
// controller the about view and the workspace's update prompt share.
export const views = {
  'about-popup': () => import('./components/AboutView.vue'),
}
export { desktopUpdateController, startDesktopUpdate } from './updateController.js'
