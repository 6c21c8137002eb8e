// The tray popup's view: all that window installs of the area, without the services the
// main window runs. The view is drawn in plain DOM (its root: app/plainPopupRoot.js).
export const views = {
  'notify-popup': () => import('./components/NotifyPopupView.js'),
}
