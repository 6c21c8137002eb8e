/*
 * A page the end-to-end harness marked before any script ran can reach this window's
 * chat client, its bootstrap configuration, a mount over the page of the message
 * bubbles, and the page's message caches (benchmarks read and drop them); the suites
 * have no other way into the bundled modules. A normal page exposes nothing.
 */
import { createApp, h } from 'vue'
import { appBootstrapConfigService, chatBootstrapConfig } from '../../session/chat/bootstrapConfig.js'
import { imService } from '../../session/chat/imService.js'
import { messageCache } from './stores/messageCache.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  const bubbles = bubblesHook()
  window.__quilloChat = Object.freeze({
    imService,
    messageCache,
    chatBootstrapConfig,
    appBootstrapConfigService,
    bubbles,
  })
}

// Draws message records with the bubble renderer in a column over the whole window
// (below the chat's own overlays), with the preview overlay beside them. options: conversationKind, showReadStatus,
// showSenderName, searchKeyword.
function bubblesHook() {
  let mounted = null
  return Object.freeze({
    async mount(records, options = {}) {
      if (mounted) mounted.unmount()
      const [{ default: MessageBubbleRenderer }, { default: MediaPreviewOverlay }] = await Promise.all([
        import('./components/bubbles/MessageBubbleRenderer.vue'),
        import('./components/media/MediaPreviewOverlay.vue'),
      ])
      const host = document.createElement('div')
      host.setAttribute('data-testid', 'bubbles-test-host')
      host.style.cssText = 'position:fixed;inset:0;z-index:var(--layer-test-mount);overflow-y:auto;padding:16px 24px;background:var(--theme-workspace-bg)'
      document.body.append(host)
      const app = createApp({
        render: () =>
          h('div', { style: 'display:flex;flex-direction:column;gap:14px;max-width:760px;margin:0 auto' }, [
            ...records.map((message) =>
              h('div', { key: message.messageID, 'data-message-id': message.messageID, style: 'display:flex' }, [
                h(MessageBubbleRenderer, {
                  message,
                  loadedMessages: records,
                  conversationKind: options.conversationKind ?? 'c2c',
                  showReadStatus: options.showReadStatus ?? true,
                  showSenderName: options.showSenderName ?? false,
                  searchKeyword: options.searchKeyword ?? '',
                  onOpenProfile: (detail) => (window.__quilloBubbleProfiles ??= []).push(detail),
                }),
              ]),
            ),
            h(MediaPreviewOverlay),
          ]),
      })
      app.mount(host)
      mounted = {
        unmount() {
          app.unmount()
          host.remove()
          mounted = null
        },
      }
      return records.length
    },
    unmount: () => mounted?.unmount(),
  })
}
