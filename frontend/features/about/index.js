// About and update: the about view of window "modal-about", and the desktop update
// controller the about view and the workspace's update prompt share.
export const views = {
  'about-popup': () => import('./components/AboutView.vue'),
}
export const loadAboutPane = () => import('./components/AboutPane.vue')
export {
  UNAVAILABLE,
  UpdatePhase,
  UpdateTexts,
  createUpdateController,
  desktopUpdateController,
  manifestUrlFrom,
  startDesktopUpdate,
} from './updateController.js'
