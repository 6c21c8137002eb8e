/*
 * Main files: favoritesRepository.js (add, page, counts, delete), favoriteRecords.js,
 * components/FavoritesSection.vue with FavoritesPane (messages, composables/useFavoritesPane.js)
 * and FavoritesCollectionPane (providers, posts, videos; useFavoritesCollection.js).
 * Stand-in: areas/favorites. E2E: favorites.test.mjs.
 */
// The favorites area: the "favorites" section (message favourites, and the providers,
// posts and short videos kept) and the one client of the message favourites' calls,
// which the chat's "收藏" uses.
import { messageFavorites } from '../chat/index.js'
import { favoritesRepository } from './favoritesRepository.js'

export { favoritesRepository } from './favoritesRepository.js'

export const sections = { favorites: () => import('./components/FavoritesSection.vue') }

// Run once by the areas registry: the chat's "收藏" keeps messages through this area.
export function install() {
  messageFavorites.provide((record) => favoritesRepository.add(record))
}
