/* eslint-disable vue/one-component-per-file -- each test mount is its own throwaway app root */
/*
 * A page the end-to-end harness marked before any script ran can reach this window's
 * chat client, its bootstrap configuration, the attachment picks and preparations, and
 * mounts over the page of the message bubbles and of the composer for a conversation
 * record (with a message cache that shows the local messages), and the page's message
 * caches (benchmarks read and drop them); the suites have no other way into the bundled
 * modules. The shell's diagnostic snapshot of popup "hevc" shows the stand-in's HEVC clip
 * in a video bubble over main. A normal page exposes nothing.
 */
import { registerTestPopup } from '../../app/testHooks.js'
import { AppConfig } from '../../app/runtimeConfig.js'
import { frontendDebugLog } from '../../app/shell.js'
import { pickFileMessageSource, pickImageMessageSource, prepareFileMessageAsset, prepareImageMessageAsset } from './attachments/index.js'
import { appBootstrapConfigService, applyChatBootstrapConfig, chatBootstrapConfig } from './bootstrapConfig.js'
import { hevcDecision } from './bubbles/hevcDecision.js'
import { imService } from './imService.js'
import { normalizeMessage } from './records/index.js'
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
  const bubbles = bubblesHook()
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
    bubbles,
  })
  registerTestPopup('hevc', () => showHevcClip(bubbles))
}

const HEVC_PLAYED_SECONDS = 0.6
const HEVC_WAIT_MS = 15_000

async function until(probe, timeoutMs) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = probe()
    if (value || Date.now() > deadline) return value
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

// The committed HEVC clip of the stand-in on the first line, in a peer's video bubble.
// A video with sound starts only on a real press, so the shell's log says where to press
// (the desktop smoke test's pointer does); then, once the preview played the clip a while
// (or gave up), how it played. Answers "main": this popup is drawn in window main.
async function showHevcClip(bubbles) {
  const media = (name) => `${new URL(AppConfig.baseUrls[0]).origin}/media/${name}`
  const record = normalizeMessage({
    ID: 'hevc-clip',
    conversationID: 'C2Chevc_peer',
    from: 'hevc_peer',
    nick: '阿九',
    flow: 'in',
    status: 'success',
    time: Math.floor(Date.now() / 1000),
    type: 'TIMVideoFileElem',
    payload: { videoUrl: media('clip-hevc.mp4'), videoSecond: 2, snapshotUrl: media('clip-poster.jpg'), snapshotWidth: 320, snapshotHeight: 180 },
  })
  await bubbles.mount([record])
  const bubble = await until(() => document.querySelector('[data-testid="bubble-video"]'), HEVC_WAIT_MS)
  const box = bubble?.getBoundingClientRect()
  await frontendDebugLog(`hevc clip: press at ${box ? `${Math.round(box.left + box.width / 2)},${Math.round(box.top + box.height / 2)}` : 'none'}`)
  const videoOf = () => document.querySelector('[data-testid="media-preview-video"] video')
  await until(() => videoOf()?.currentTime >= HEVC_PLAYED_SECONDS, HEVC_WAIT_MS)
  const video = videoOf()
  const state = {
    nativeHevc: hevcDecision.hasNativeHevc(),
    mode: document.querySelector('[data-testid="media-preview-video"]')?.dataset.mode ?? '',
    currentTime: video?.currentTime ?? 0,
    videoWidth: video?.videoWidth ?? 0,
    videoHeight: video?.videoHeight ?? 0,
    paused: video?.paused ?? true,
    error: video?.error?.code ?? null,
    controls: Boolean(document.querySelector('[data-testid="media-preview-video"] .plyr')),
  }
  await frontendDebugLog(`hevc clip: ${JSON.stringify(state)}`)
  return 'main'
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
