// The community area: the section "community" (with the "星秀" short-video feed) and the
// moment sheet, the repositories (the one client of the community's server calls, and the
// short videos') with their records, and the shared moment operations other areas use.
import { SESSION_INVALIDATED_EVENT } from '../../app/events.js'
import { resetCommunityStore } from './stores/communityStore.js'

export { communityRepository, createCommunityRepository, CommunityFallback } from './communityRepository.js'
export { momentRecord, commentRecord, interactionNoticeRecord, searchedMomentRecord } from './communityRecords.js'
export { momentCard, openMomentAuthor, openMomentMedia, relativeTime, restrictionLines } from './momentShared.js'
export { communityStore } from './stores/communityStore.js'
export { starShowRepository } from './starShowRepository.js'

export const sections = { community: () => import('./components/CommunityPane.vue') }
export const sheetViews = { moment: () => import('./components/MomentDetailView.vue') }

// A lost sign-in starts the community over: no filter, no counts.
export function install() {
  if (typeof window !== 'undefined') window.addEventListener(SESSION_INVALIDATED_EVENT, resetCommunityStore)
}

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./starShow/testHooks.js')).exposeForEndToEndTests()
