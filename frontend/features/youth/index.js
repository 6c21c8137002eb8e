/*
 * Main files: youthRepository.js, youthModeService.js, youthModeGuard.js,
 * youthModeHostBridge.js, components/YouthOverlay.vue (page, prompts, MinorLockOverlay).
 * Stand-in: areas/youth. E2E: youth.test.mjs.
 */
// Youth mode: the service that mirrors the account's youth-mode status and counts its
// time, and the guard areas call before an action closed to minors. The page, prompts
// and lock are one overlay of the main window, living while the workspace is shown.
export { youthModeService } from './youthModeService.js'
export { YouthAction, youthModeGuard } from './youthModeGuard.js'
// The page's entry for any window (popups ask the main window's host over the bus), and
// the status a popup follows without a service of its own.
export { youthModeHostBridge } from './youthModeHostBridge.js'
export { subscribeYouthModeStatus } from './youthModeService.js'

// What a feature closed to minors shows in its place (props `title`, `message`).
export const loadMinorModeGate = () => import('./components/MinorModeGate.vue')

export const overlays = {
  youth: () => import('./components/YouthOverlay.vue'),
}
