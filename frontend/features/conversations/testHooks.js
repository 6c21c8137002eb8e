/*
 * A page the end-to-end harness marked before any script ran can reach the conversation
 * list's store; the suites and the list benchmark have no other way in. A normal page
 * exposes nothing.
 */
import { conversationListStore } from './stores/conversationListStore.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloConversations = Object.freeze({ store: conversationListStore })
}
