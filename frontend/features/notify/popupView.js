// The tray popup's view: all that window installs of the area, without the services the
// main window runs.
export const views = {
  'notify-popup': () => import('./components/NotifyPopupView.vue'),
}
