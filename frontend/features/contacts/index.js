/*
 * Main files: contactsRepository.js, components/ContactsSection.vue (section "contacts"),
 * ContactsOverlay.vue (profile card, find dialog, global search), profileCard.js,
 * cardPlacement.js, stores/newFollowers.js, followerWatch.js, searchHistory.js.
 * Stand-in: areas/relations. E2E: contacts.test.mjs.
 */
// The contacts area: the "contacts" section (friends, close friends, joined groups and the
// follows, join-request and blacklist panels), the new-follower bookkeeping, the floating
// profile card and the global search, both opened by window events from any view.
import { watch } from 'vue'
import { communityUserProfiles } from '../community/index.js'
import { listRelations } from '../conversations/index.js'
import { setWorkspaceBadge } from '../workspace/index.js'
import { contactsRepository } from './contactsRepository.js'
import { startFollowerWatch } from './followerWatch.js'
import { newFollowers } from './stores/newFollowers.js'

export { contactsRepository } from './contactsRepository.js'
export { newFollowers } from './stores/newFollowers.js'
export { membershipLevelNames } from './levelNames.js'

export const sections = { contacts: () => import('./components/ContactsSection.vue') }
export const overlays = { contacts: () => import('./components/ContactsOverlay.vue') }
export const workspaceServices = { contactsFollowers: () => startFollowerWatch() }

export function install() {
  // The community's moments view names its user with the user query.
  communityUserProfiles.provide((id) => contactsRepository.queryUser({ id }))
  // The contacts entry counts join requests waiting and followers not yet seen.
  watch(
    () => listRelations.state.groupApplicationCount + newFollowers.count(),
    (count) => setWorkspaceBadge('contacts', count),
  )
}
