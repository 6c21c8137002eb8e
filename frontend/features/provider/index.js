// The provider area: onboarding on the applicant side (eligibility, games, the application, the
// entitlement, the signing contract and copies, the deposit and its payment, renewal), the
// contract detail, and the provider's own desk with its badges. Other areas mount the views
// through these lazy loaders and decide the "me" entry with the rules.
export const ProviderOnboardingView = () => import('./components/ProviderOnboardingView.vue')
export const ProviderContractDetailView = () => import('./components/ProviderContractDetailView.vue')
export const ProviderRenewalView = () => import('./components/ProviderRenewalView.vue')
export { EntryAction, isContractNo, onboardingEntryCard, onboardingEntryDecision } from './onboardingRules.js'
export { onboardingRepository } from './onboardingRepository.js'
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
