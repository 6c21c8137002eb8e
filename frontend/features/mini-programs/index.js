/*
 * Main files: miniProgramRepository.js, miniProgramRecords.js (addresses checked),
 * stores/miniProgramList.js, components/MiniProgramPane.vue, openMiniProgramCard.js, weather/.
 * Stand-in: areas/miniPrograms. E2E: mini_programs.test.mjs.
 */
// Mini programs: section "mini-programs" (the server's list, web pages in a sandboxed
// frame, the built-in weather panel) and the lookup a chat card's press runs.
export const sections = { 'mini-programs': () => import('./components/MiniProgramPane.vue') }

export { openMiniProgramCard } from './openMiniProgramCard.js'
