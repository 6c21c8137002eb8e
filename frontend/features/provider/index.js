/*
 * Main files: onboardingRepository.js, onboardingRules.js, components/ProviderOnboardingView
 * (composables/useOnboarding.js), ProviderDepositPayDialog, ProviderRenewalView,
 * ProviderContractDetailView; the desk: ProviderDeskPane (useProviderDesk.js), deskRules.js,
 * providerDeskRepository.js; badges: badgeRules.js, badgeRepository.js, BadgeCenterView.
 * Stand-in: areas/onboarding, badges. E2E: provider_onboarding, provider_desk, badges.
 */
// The provider area: onboarding on the applicant side (eligibility, games, the application, the
// entitlement, the signing contract and copies, the deposit and its payment, renewal), the
// contract detail, and the provider's own desk with its badges. Other areas mount the views
// through these lazy loaders and decide the "me" entry with the rules.
import { provideNoticeTargetReaders } from '../notices/index.js'
import { onboardingRepository } from './onboardingRepository.js'

export const ProviderOnboardingView = () => import('./components/ProviderOnboardingView.vue')
export const ProviderContractDetailView = () => import('./components/ProviderContractDetailView.vue')
export const ProviderRenewalView = () => import('./components/ProviderRenewalView.vue')
export { EntryAction, isContractNo, onboardingEntryCard, onboardingEntryDecision } from './onboardingRules.js'
export { onboardingRepository }
export { badgeRepository, createBadgeRepository } from './badgeRepository.js'
export { createProviderDeskRepository, providerDeskRepository } from './providerDeskRepository.js'
// The "me" area gives the desk its membership page (`provide`).
export { deskMembershipView } from './deskMembership.js'

export const loadBadgeCenter = () => import('./components/BadgeCenterView.vue')

// The provider's desk: its rail, the six pages and the open requests.
export const sections = {
  'provider-desk': () => import('./components/ProviderDeskPane.vue'),
}
export { useContractCopies } from './composables/useContractCopies.js'

// Run once by the areas registry: a notice about the user's own application opens the
// desk or onboarding by the application's state.
export function install() {
  provideNoticeTargetReaders({ providerApplication: () => onboardingRepository.application() })
}
