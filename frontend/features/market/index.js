// The market area: the game catalogue other areas read (public groups' games), the provider
// profile and ranking sheets, and the ranking hover card the market pane places.
export { gameCatalog } from './gameCatalog.js'

export const sheetViews = {
  provider: () => import('./components/ProviderProfileView.vue'),
  providerRank: () => import('./components/ProviderRankView.vue'),
}

export const loadMastersRankHover = () => import('./components/MastersRankHover.vue')
