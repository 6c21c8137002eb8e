/*
 * Main files: stores/conversationListStore.js (paging, merging, drafts, presence, new
 * messages, runAction), stores/listRelations.js, conversationsRepository.js, listRules.js,
 * components/ConversationsSection.vue, ForwardOverlay.vue (the forward picker's four modes).
 * Stand-in: areas/conversations, relations. E2E: conversations, conversation_flows, reading.
 */
// The conversation list of the chats section: its pane and toolbar, the service-type
// chips, the list store (paging, merging, drafts, presence, new messages, actions) and
// the list's relations and badges (friend titles, close friends, VIP, group applications,
// waiting consultations). What the list does with a new message
// reaches other areas through the session (session/conversationListEvents.js,
// session/openConversation.js); the message cache, gifts and notify subscribe themselves.
import { watch } from 'vue'
import { communityNoticeStore, platformNoticeStore } from '../notices/index.js'
import { conversationListStore } from './stores/conversationListStore.js'
import { listRelations } from './stores/listRelations.js'

export function install() {
  // The business and interaction notices' unread numbers into the side navigation's badge
  // (the contacts badge is the contacts area's).
  watch(
    () => [platformNoticeStore.unreadTotal.value, communityNoticeStore.unreadTotal.value],
    () => conversationListStore.refreshBadge(),
  )
}

// The workspace's forward dialog: messages, favourites, moments and provider cards to
// chosen conversations, contacts and groups.
export const overlays = { 'conversations-forward': () => import('./components/ForwardOverlay.vue') }

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

// The chats section of the workspace; the list itself runs while the workspace shows,
// so unread signs and attention follow messages whatever section is open.
export const sections = { chats: () => import('./components/ConversationsSection.vue') }
export const workspaceServices = {
  conversations: () => {
    const running = conversationListStore.start()
    return () => running.stop()
  },
  conversationRelations: () => listRelations.start(),
}

// For the contacts area: the relations of the signed-in account, the follow calls, and
// the list's toolbar and remark dialog.
export { listRelations } from './stores/listRelations.js'
// Presence of the friends the list watches: shown() while online status is on, of(id).
export const friendPresence = Object.freeze({
  shown: () => conversationListStore.state.presenceOn,
  of: (userId) => conversationListStore.presenceOf(userId),
})
export { conversationsRepository, relationRecord } from './conversationsRepository.js'
export const loadListToolbar = () => import('./components/ListToolbar.vue')
export const loadFriendRemarkDialog = () => import('./components/FriendRemarkDialog.vue')
export { conversationListStore } from './stores/conversationListStore.js'
