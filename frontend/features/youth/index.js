/*
 * Main files: components/YouthOverlay.vue (page, prompts, MinorLockOverlay), MinorModeGate.vue.
 * The status service, guard, host bridge and repository: session/youthMode/.
 * Stand-in: areas/youth. E2E: youth.test.mjs.
 */
// Youth mode's screens: the page, prompts and lock are one overlay of the main window,
// living while the workspace is shown. The status mirror and the guard areas call before
// an action closed to minors live in session/youthMode/, which every area may import.

// What a feature closed to minors shows in its place (props `title`, `message`).
export const loadMinorModeGate = () => import('./components/MinorModeGate.vue')

export const overlays = {
  youth: () => import('./components/YouthOverlay.vue'),
}
