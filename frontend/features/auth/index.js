// Signing in and out: what other areas may call.
export { authRepository } from './authRepository.js'

export const views = {
  login: () => import('./components/LoginView.vue'),
  'forgot-password': () => import('./components/ForgotPasswordView.vue'),
}
