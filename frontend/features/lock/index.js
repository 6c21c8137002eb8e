/*
 * Main files: components/LockScreenOverlay.vue (holds the window), lockScreen.js,
 * lockPassword.js (the stored lock record). E2E: keyboard.test.mjs, workspace.test.mjs.
 */
// The lock screen of the main window: a layer over the workspace, set by the
// workspace's `lock-screen` request ({ password, hint }).
export const overlays = {
  'lock-screen': () => import('./components/LockScreenHost.vue'),
}

// The name and avatar the lock shows, for the dialog that sets it.
export { lockIdentity } from './lockScreen.js'
