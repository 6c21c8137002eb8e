// The provider area, applicant side: onboarding (eligibility, games, the application, the
// entitlement, the signing contract and copies, the deposit and its payment, renewal) and
// the contract detail the provider desk opens. Other areas mount the views through these
// lazy loaders and decide the "me" entry with the rules.
export const ProviderOnboardingView = () => import('./components/ProviderOnboardingView.vue')
export const ProviderContractDetailView = () => import('./components/ProviderContractDetailView.vue')
export const ProviderRenewalView = () => import('./components/ProviderRenewalView.vue')
export { EntryAction, isContractNo, onboardingEntryCard, onboardingEntryDecision } from './onboardingRules.js'
export { onboardingRepository } from './onboardingRepository.js'
