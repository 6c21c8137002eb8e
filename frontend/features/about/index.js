/*
 * Main files: components/AboutView.vue (window "modal-about", also loadAboutPane for
 * the settings window), updateController.js (desktopUpdateController: check, download,
 * install; shared with the workspace's UpdatePrompt), aboutMenu.js.
 * Stand-in: areas/settings (pages). E2E: about.test.mjs.
 */
// About and update: the about view of window "modal-about", and the desktop update
// controller the about view and the workspace's update prompt share.
export const views = {
  'about-popup': () => import('./components/AboutView.vue'),
}
export { desktopUpdateController, startDesktopUpdate } from './updateController.js'
