// The community area: the repository (the one client of the community's server calls),
// its records, and what other areas use of it.
import { providerPosts } from '../market/index.js'
import { communityRepository } from './communityRepository.js'

export { communityRepository, createCommunityRepository, CommunityFallback } from './communityRepository.js'
export { momentRecord, commentRecord, interactionNoticeRecord, searchedMomentRecord } from './communityRecords.js'

// Run once by the areas registry: the provider profile's posts come from the community search.
export function install() {
  providerPosts.provide((publicUserId, pageNum, pageSize) => communityRepository.searchByPublicUserId(publicUserId, pageNum, pageSize))
}
