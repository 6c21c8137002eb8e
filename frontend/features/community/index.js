// The community area: the repository (the one client of the community's server calls),
// its records, and what other areas use of it.
export { communityRepository, createCommunityRepository, CommunityFallback } from './communityRepository.js'
export { momentRecord, commentRecord, interactionNoticeRecord, searchedMomentRecord } from './communityRecords.js'
