/*
 * Main files: communityRepository.js (every community call), communityRecords.js,
 * stores/communityStore.js, feedCache.js, components/CommunityPane.vue (feed rules in
 * composables/useCommunityFeed.js), MomentDetailView.vue (sheet "moment"), publishRules.js,
 * momentShared.js; starShow/ (the "星秀" feed: starShowFeed.js, StarShowFeed.vue) over
 * starShowRepository.js. Stand-in: areas/community, starShow. E2E: community, star_show.
 */
// The community area: the section "community" (with the "星秀" short-video feed) and the
// moment sheet, the repositories (the one client of the community's server calls, and the
// short videos') with their records, and the shared moment operations other areas use.
import { SESSION_INVALIDATED_EVENT } from '../../app/events.js'
import { providerPosts } from '../market/index.js'
import { communityRepository } from './communityRepository.js'
import { resetCommunityStore } from './stores/communityStore.js'

export { communityRepository, createCommunityRepository, CommunityFallback } from './communityRepository.js'
export { momentRecord, commentRecord, interactionNoticeRecord, searchedMomentRecord } from './communityRecords.js'
export { momentCard, openMomentAuthor, openMomentMedia, relativeTime, restrictionLines } from './momentShared.js'
export { communityStore } from './stores/communityStore.js'
// The contacts area gives the moments view its user query (`provide`).
export { communityUserProfiles } from './momentsProfile.js'
export { starShowRepository } from './starShowRepository.js'

export const sections = { community: () => import('./components/CommunityPane.vue') }
export const sheetViews = { moment: () => import('./components/MomentDetailView.vue') }

// Run once by the areas registry. A lost sign-in starts the community over (no filter, no
// counts); the provider profile's posts come from the community search.
export function install() {
  if (typeof window !== 'undefined') window.addEventListener(SESSION_INVALIDATED_EVENT, resetCommunityStore)
  providerPosts.provide((publicUserId, pageNum, pageSize) => communityRepository.searchByPublicUserId(publicUserId, pageNum, pageSize))
}

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./starShow/testHooks.js')).exposeForEndToEndTests()
