/*
 * Main files: providerRepository.js, providerRecord.js, marketCaches.js,
 * components/MastersPane.vue (section "masters"; composables/useMastersMarket.js),
 * ProviderProfileView.vue (sheet "provider"; useProviderProfile.js, providerProfileRules.js),
 * ProviderRankView.vue and MastersRankHover (rankRules.js), orderGuard.js.
 * Stand-in: areas/market. E2E: market, provider_profile.
 */
// The market area: the provider repository and record, the order policy, the market's
// caches, the "masters" section, the provider
// profile and ranking sheets.
export const sections = {
  masters: () => import('./components/MastersPane.vue'),
}

export {
  DEFAULT_ORDER_POLICY,
  PAGE_SIZE as PROVIDER_PAGE_SIZE,
  ProviderFallback,
  createProviderRepository,
  orderPolicyFrom,
  providerRepository,
} from './providerRepository.js'
export {
  AcceptStatus,
  COVER_THEMES,
  acceptStatusOf,
  isPublicUserId,
  providerFrom,
  rankCredential,
  resolveCover,
  serviceTypesOf,
  shownBadges,
  tagColour,
} from './providerRecord.js'
export { expireMarketFirstPage, firstPageCache, marketReload } from './marketCaches.js'
// Package groups (first-seen order, ungrouped last as "其他"), shared with the order dialogs.
export { groupPackages } from './providerProfileRules.js'

export const sheetViews = {
  provider: () => import('./components/ProviderProfileView.vue'),
  providerRank: () => import('./components/ProviderRankView.vue'),
}

// The orders area gives the "找客服" entry (`provide`).
export { customerServiceEntry } from './customerServiceEntry.js'

// The community area gives the profile's posts (`provide`).
export { providerPosts } from './providerPosts.js'

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()
