// The forgot-password window's view: all that window installs of the area, without the
// main window's start-up steps and the chat client they bring.
export const views = {
  'forgot-password': () => import('./components/ForgotPasswordView.vue'),
}
