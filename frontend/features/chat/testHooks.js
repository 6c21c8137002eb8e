/*
 * A page the end-to-end harness marked before any script ran can reach this window's
 * chat client, its bootstrap configuration, the attachment picks and preparations (the
 * composer that runs them is not built yet) and a mount of the message bubbles over the
 * page (until the conversation view draws them); the suites have no other way into the
 * bundled modules. A normal page exposes nothing.
 */
import { pickFileMessageSource, pickImageMessageSource, prepareFileMessageAsset, prepareImageMessageAsset } from './attachments/index.js'
import { appBootstrapConfigService, applyChatBootstrapConfig, chatBootstrapConfig } from './bootstrapConfig.js'
import { imService } from './imService.js'

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloChat = Object.freeze({
    imService,
    applyChatBootstrapConfig,
    chatBootstrapConfig,
    appBootstrapConfigService,
    attachments: Object.freeze({ pickFileMessageSource, pickImageMessageSource, prepareFileMessageAsset, prepareImageMessageAsset }),
    bubbles: bubblesHook(),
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
      const [{ createApp, h }, { default: MessageBubbleRenderer }, { default: MediaPreviewOverlay }] = await Promise.all([
        import('vue'),
        import('./components/bubbles/MessageBubbleRenderer.vue'),
        import('./components/media/MediaPreviewOverlay.vue'),
      ])
      const host = document.createElement('div')
      host.setAttribute('data-testid', 'bubbles-test-host')
      host.style.cssText = 'position:fixed;inset:0;z-index:2000;overflow-y:auto;padding:16px 24px;background:var(--theme-workspace-bg,#fff)'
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
