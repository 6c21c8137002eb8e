// The community area: the repository (the one client of the community's server calls),
// its records, and what other areas use of it; the "星秀" short-video feed and its
// repository.
export { communityRepository, createCommunityRepository, CommunityFallback } from './communityRepository.js'
export { momentRecord, commentRecord, interactionNoticeRecord, searchedMomentRecord } from './communityRecords.js'
export { starShowRepository } from './starShowRepository.js'
export const loadStarShowFeed = () => import('./starShow/StarShowFeed.vue')

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./starShow/testHooks.js')).exposeForEndToEndTests()
