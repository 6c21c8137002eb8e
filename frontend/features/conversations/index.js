// The conversation list of the chats section: its pane and toolbar, the service-type
// chips, the list store (paging, merging, drafts, presence, new messages, actions), the
// list's relations and badges (friend titles, close friends, VIP, group applications,
// waiting consultations, business-notice numbers), and the hooks through which other
// areas take the list's attention, gifts, sounds and the conversation view's message caches.
import { watch } from 'vue'
import { messageCache } from '../chat/index.js'
import { playReward, rewardVisualFromMessage } from '../gifts/index.js'
import { desktopMessageAttentionService, messageNotificationSoundService } from '../notify/index.js'
import { setWorkspaceBadge } from '../workspace/index.js'
import { configureConversationHooks } from './listHooks.js'
import { conversationListStore } from './stores/conversationListStore.js'
import { listRelations } from './stores/listRelations.js'

// The list's new-message pipeline reaches the reward queue, the attention service, the
// message sound and the unread signs through these.
export function connectConversationHooks() {
  configureConversationHooks({
    playGiftReward: ({ message }) => {
      const visual = rewardVisualFromMessage(message)
      if (visual) playReward(visual)
    },
    systemAttentionAvailable: () => desktopMessageAttentionService.canUseSystemAttention,
    notify: (items) => desktopMessageAttentionService.notify(items),
    clearAttention: () => desktopMessageAttentionService.clearWindowsAttention(),
    conversationRead: (id) => desktopMessageAttentionService.dismissMessageAttention(id),
    updateBadge: (count) => {
      setWorkspaceBadge('chats', count)
      desktopMessageAttentionService.syncTopBarUnread(count)
    },
    playMessageSound: () => messageNotificationSoundService.play(),
    platformNoticeArrived: () => listRelations.refreshPlatformNotices(),
    platformNoticeUnread: () => listRelations.state.platformUnread,
    // The conversation view's message caches.
    appendMessages: (id, list) => messageCache.appendMessages(id, list),
    applyMessageUpdates: (list) => messageCache.applyUpdates(list),
    messagesLoaded: (id) => messageCache.isSynced(id),
    prefetchMessages: async (id) => {
      if (!(await messageCache.loadFirstPage(id)).ok) throw new Error('消息加载失败')
    },
  })
}

export function install() {
  connectConversationHooks()
  // The business-notice unread counts into the side navigation's badge; the pending
  // group applications are the contacts badge.
  watch(
    () => listRelations.state.platformUnread,
    () => conversationListStore.refreshBadge(),
  )
  watch(
    () => listRelations.state.groupApplicationCount,
    (count) => setWorkspaceBadge('contacts', count),
  )
}

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

// The chats section of the workspace; the list itself runs while the workspace shows,
// so unread signs, attention and rewards follow messages whatever section is open.
export const sections = { chats: () => import('./components/ConversationsSection.vue') }
export const workspaceServices = {
  conversations: () => {
    const running = conversationListStore.start()
    const preload = preloadWhenIdle(sections.chats)
    return () => {
      preload.cancel()
      running.stop()
    }
  },
  conversationRelations: () => listRelations.start(),
}

// The chats section is the one the workspace opens most: its code loads once the page is
// idle, so its first visit paints without waiting for it.
function preloadWhenIdle(load) {
  const run = () => load().catch(() => {})
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(run, { timeout: 2000 })
    return { cancel: () => cancelIdleCallback(id) }
  }
  const id = setTimeout(run, 200)
  return { cancel: () => clearTimeout(id) }
}

export const loadConversationListPane = () => import('./components/ConversationListPane.vue')
export const loadConversationsSection = () => import('./components/ConversationsSection.vue')
export const loadListToolbar = () => import('./components/ListToolbar.vue')
export const loadServiceTagChips = () => import('./components/ServiceTagChips.vue')

export { conversationListStore, createConversationListStore } from './stores/conversationListStore.js'
export { createListRelations, listRelations } from './stores/listRelations.js'
export { createConversationsRepository, conversationsRepository } from './conversationsRepository.js'
export const loadFriendRemarkDialog = () => import('./components/FriendRemarkDialog.vue')
export { createServiceTagLoader, serviceTagLoader } from './stores/serviceTags.js'
export { configureConversationHooks, conversationHooks, resetConversationHooks } from './listHooks.js'
export { conversationOps, createConversationOps } from './conversationOps.js'
export { compareConversations, mergeConversations, previewText, timeLabel } from './listRules.js'
