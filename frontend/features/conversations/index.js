// The conversation list of the chats section: its pane and toolbar, the service-type
// chips, the list store (paging, merging, drafts, presence, new messages, actions), the
// hooks through which other areas take the list's attention, gifts and sounds, and the
// frame shown for the open conversation until the conversation view exists.
import { exposeForEndToEndTests } from './testHooks.js'

export function install() {
  exposeForEndToEndTests()
}

export const loadConversationListPane = () => import('./components/ConversationListPane.vue')
export const loadConversationsSection = () => import('./components/ConversationsSection.vue')
export const loadListToolbar = () => import('./components/ListToolbar.vue')
export const loadServiceTagChips = () => import('./components/ServiceTagChips.vue')
export const loadConversationFrame = () => import('./components/ConversationFrame.vue')

export { conversationListStore, createConversationListStore } from './stores/conversationListStore.js'
export { createServiceTagLoader, serviceTagLoader } from './stores/serviceTags.js'
export { configureConversationHooks, conversationHooks, resetConversationHooks } from './listHooks.js'
export { conversationOps, createConversationOps } from './conversationOps.js'
export { compareConversations, mergeConversations, previewText, timeLabel } from './listRules.js'
