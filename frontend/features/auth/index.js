// Signing in and out: what other areas may call.
export { authRepository } from './authRepository.js'
