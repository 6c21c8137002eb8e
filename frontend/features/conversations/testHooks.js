/*
 * A page the end-to-end harness marked before any script ran can reach the conversation
 * list and show the chats section over the page (until the workspace places it); the
 * suites and the list benchmark have no other way in. A normal page exposes nothing.
 */
import { conversationListStore } from './stores/conversationListStore.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  let mounted = null
  window.__quilloConversations = Object.freeze({
    store: conversationListStore,
    // Mounts the chats section (list and conversation frame) over the whole window.
    async mount() {
      if (mounted) return true
      const [{ createApp }, { default: ConversationsSection }] = await Promise.all([import('vue'), import('./components/ConversationsSection.vue')])
      const host = document.createElement('div')
      host.setAttribute('data-testid', 'conversations-test-host')
      host.style.cssText = 'position:fixed;inset:0;z-index:9000;background:var(--theme-workspace-bg,#fff)'
      document.body.append(host)
      const app = createApp(ConversationsSection, { ownsStore: true })
      app.mount(host)
      mounted = { app, host }
      return true
    },
    unmount() {
      if (!mounted) return false
      mounted.app.unmount()
      mounted.host.remove()
      mounted = null
      return true
    },
  })
}
