// The provider area: the provider's own desk and its badges. The badge centre is a page of
// the interim desk frame until the desk pane has its own.
export { badgeRepository, createBadgeRepository } from './badgeRepository.js'
export { createProviderDeskRepository, providerDeskRepository } from './providerDeskRepository.js'

export const loadBadgeCenter = () => import('./components/BadgeCenterView.vue')
