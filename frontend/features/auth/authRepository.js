// Calls of signing in and out. Sign-out: ends this window's sign-in generation, drops
// the active account's directory entry, tells the server, and removes the sign-in keys
// whatever the server answered.
import { logout } from '../../api/http.js'

export const authRepository = {
  logout,
}
