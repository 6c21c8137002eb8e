// The community area's public face. So far the "星秀" short-video feed and its repository.
export { starShowRepository } from './starShowRepository.js'
export const loadStarShowFeed = () => import('./starShow/StarShowFeed.vue')

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./starShow/testHooks.js')).exposeForEndToEndTests()
