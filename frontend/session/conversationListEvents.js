// What the conversation list tells the areas that cannot import it without a loop (notify,
// the workspace). It emits only while it runs, so a listener needs no stop of its own.
import { createEmitter } from './emitter.js'

export const CONVERSATION_LIST_EVENTS = Object.freeze([
  // ({ messages, rows, platformUnread }) after the list took in received messages: the
  // messages (no silent deletes, no typing signals), its rows as they now are, and the
  // business notices' unread count.
  'messagesApplied',
  'conversationRead', // (conversationId) read here, by opening it or by the action
  'unreadChanged', // (count) chat unread plus the business notices' unread
  // ({ rows, platformUnread }) a row's unread count or the business notices' changed
  'unreadCountsChanged',
  'reset', // () the list emptied: sign-out, account switch, stop
])

export const createConversationListEvents = () => createEmitter({ name: 'conversationList', events: CONVERSATION_LIST_EVENTS })

export const conversationListEvents = createConversationListEvents()
