// Youth mode: the service that mirrors the account's youth-mode status and counts its
// time, the host bridge through which any window opens the youth-mode page, the guard
// features call before an action closed to minors, and the gate that replaces a closed
// feature. The page, prompts and lock are one overlay of the main window, living while
// the workspace is shown.
export { DEFAULT_YOUTH_STATUS, LockReason, YouthFallback, YouthPath, createYouthRepository, youthRepository, youthStatusFrom } from './youthRepository.js'
export {
  FORCED_NOTICE_KEY,
  MAX_HEARTBEAT_SECONDS,
  PROMPT_DAY_KEY,
  createYouthModeService,
  subscribeYouthModeStatus,
  youthModeService,
} from './youthModeService.js'
export { createYouthModeHostBridge, youthModeHostBridge } from './youthModeHostBridge.js'
export { YouthAction, createYouthModeGuard, youthModeGuard } from './youthModeGuard.js'
export { YouthTexts, restrictionsOf, statusLineOf, youthDateText } from './youthTexts.js'
export { default as MinorModeGate } from './components/MinorModeGate.vue'

export const overlays = {
  youth: () => import('./components/YouthOverlay.vue'),
}
