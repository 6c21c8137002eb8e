/* eslint-disable vue/one-component-per-file -- each test mount is its own throwaway app root */
/*
 * A page the end-to-end harness marked before any script ran can reach this window's
 * chat client, its bootstrap configuration, the attachment picks and preparations, and
 * mounts over the page of the message bubbles and of the composer for a conversation
 * record (with a message cache that shows the local messages), and the page's message
 * caches (benchmarks read and drop them); the suites have no other
 * way into the bundled modules. A normal page exposes nothing.
 */
import { pickFileMessageSource, pickImageMessageSource, prepareFileMessageAsset, prepareImageMessageAsset } from './attachments/index.js'
import { appBootstrapConfigService, applyChatBootstrapConfig, chatBootstrapConfig } from './bootstrapConfig.js'
import { imService } from './imService.js'
import { messageCache } from './stores/messageCache.js'

// The composer in a frame of the conversation view's size, over the whole window.
async function mountComposer(conversation) {
  const [{ createApp, h, reactive }, { default: ChatComposer }] = await Promise.all([import('vue'), import('./components/composer/ChatComposer.vue')])
  const messages = reactive([])
  const at = (id) => messages.findIndex((message) => message.messageID === id)
  const messageCache = {
    insertLocal: (conversationId, message) => messages.push({ ...message }),
    replaceLocal: (conversationId, localId, message) => {
      const index = at(localId)
      if (index < 0) messages.push({ ...message })
      else messages.splice(index, 1, { ...message })
    },
    updateLocal: (conversationId, localId, patch) => {
      const index = at(localId)
      if (index >= 0) messages.splice(index, 1, { ...messages[index], ...patch })
    },
    removeLocal: (conversationId, localId) => {
      const index = at(localId)
      if (index >= 0) messages.splice(index, 1)
    },
  }
  const host = document.createElement('div')
  host.setAttribute('data-testid', 'composer-test-host')
  host.style.cssText =
    'position:fixed;inset:0;z-index:9000;display:flex;flex-direction:column;background:var(--theme-workspace-bg,#f8fafc);color:var(--theme-text-primary,#111827)'
  document.body.append(host)
  const app = createApp({
    render: () =>
      h('div', { style: 'display:flex;flex-direction:column;height:100%' }, [
        h(
          'header',
          { style: 'height:56px;display:flex;align-items:center;padding:0 20px;font-weight:600;border-bottom:1px solid var(--theme-divider-color)' },
          conversation.title,
        ),
        h(
          'ol',
          {
            'data-testid': 'composer-test-messages',
            style: 'flex:1;overflow:auto;margin:0;padding:16px 20px;list-style:none;display:flex;flex-direction:column;gap:8px',
          },
          messages.map((message) =>
            h(
              'li',
              {
                'data-status': message.status,
                style: 'align-self:flex-end;max-width:60%;padding:8px 12px;border-radius:10px;background:var(--theme-primary-soft);white-space:pre-wrap',
              },
              `${message.text || message.previewText}${message.status === 'success' ? '' : ` · ${message.status}`}`,
            ),
          ),
        ),
        h(ChatComposer, { conversation, messageCache }),
      ]),
  })
  app.mount(host)
  window.__quilloComposerHost = { app, host, messages }
  return true
}

function unmountComposer() {
  const mounted = window.__quilloComposerHost
  if (!mounted) return false
  mounted.app.unmount()
  mounted.host.remove()
  window.__quilloComposerHost = null
  return true
}

export function exposeForEndToEndTests() {
  if (typeof window === 'undefined' || window.__QUILLO_E2E__ !== true) return
  window.__quilloChat = Object.freeze({
    imService,
    messageCache,
    applyChatBootstrapConfig,
    chatBootstrapConfig,
    appBootstrapConfigService,
    attachments: Object.freeze({ pickFileMessageSource, pickImageMessageSource, prepareFileMessageAsset, prepareImageMessageAsset }),
    composer: Object.freeze({
      mount: mountComposer,
      unmount: unmountComposer,
      messages: () =>
        (window.__quilloComposerHost?.messages ?? []).map(({ messageID, status, text, previewText, type }) => ({ messageID, status, text, previewText, type })),
    }),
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
