/*
 * What the conversation list hands to other areas: the gift reward queue, the message
 * attention service, the message sound, the platform notice store and the message
 * caches of the open conversation. Those areas plug themselves in with
 * `configureConversationHooks`; until they do, every hook does nothing, so the list
 * works on its own.
 */
const noop = () => {}

const DEFAULT_HOOKS = Object.freeze({
  // Gift reward animation of an incoming gift card ({card, message}).
  playGiftReward: noop,
  // Attention service: whether the system attention can show items, whether transient
  // attention is suppressed, the items themselves, the mute state it keeps, its reset.
  systemAttentionAvailable: () => false,
  suppressTransientAttention: () => false,
  notify: noop,
  setMuted: null,
  clearAttention: noop,
  // A conversation was read here: its attention item has nothing left to show.
  conversationRead: noop,
  updateBadge: noop,
  // In-app message sound when the system attention is unavailable.
  playMessageSound: noop,
  // Platform notice store: a business notice arrived (records); its unread count.
  platformNoticeArrived: noop,
  platformNoticeUnread: () => 0,
  // Message caches (conversation view): silently deleted updates, appended messages,
  // whether a conversation's messages are loaded, the first page of one.
  applyMessageUpdates: noop,
  appendMessages: noop,
  messagesLoaded: () => false,
  prefetchMessages: async () => {},
  // Whether the window is visible and focused (the open conversation is then read).
  windowActive: () => typeof document !== 'undefined' && document.visibilityState === 'visible' && document.hasFocus(),
})

export const conversationHooks = { ...DEFAULT_HOOKS }

// Replaces the named hooks; a null value puts the default back.
export function configureConversationHooks(hooks = {}) {
  for (const [name, hook] of Object.entries(hooks)) {
    if (!Object.hasOwn(DEFAULT_HOOKS, name)) throw new TypeError(`configureConversationHooks: unknown hook "${name}"`)
    if (hook !== null && typeof hook !== 'function') throw new TypeError(`configureConversationHooks: "${name}" must be a function`)
    conversationHooks[name] = hook ?? DEFAULT_HOOKS[name]
  }
}

export function resetConversationHooks() {
  Object.assign(conversationHooks, DEFAULT_HOOKS)
}
