/* eslint-disable vue/one-component-per-file -- each test mount is its own throwaway app root */
/*
 * A page the end-to-end harness marked before any script ran can reach this window's
 * chat client, its bootstrap configuration, the attachment picks and preparations, and
 * mounts over the page of the message bubbles and of the composer for a conversation
 * record (with a message cache that shows the local messages), and the page's message
 * caches (benchmarks read and drop them); the suites have no other way into the bundled
 * modules. The shell's diagnostic snapshot of popup "chatvideos" opens the conversation
 * view on a conversation's videos. A normal page exposes nothing.
 */
import { createApp, h, reactive } from 'vue'
import { registerTestPopup } from '../../app/testHooks.js'
import { OPEN_C2C_EVENT, raisePageEvent } from '../../app/events.js'
import { frontendDebugLog } from '../../app/shell.js'
import { pickFileMessageSource, pickImageMessageSource, prepareFileMessageAsset, prepareImageMessageAsset } from '../../session/chat/attachments/index.js'
import { appBootstrapConfigService, applyChatBootstrapConfig, chatBootstrapConfig } from '../../session/chat/bootstrapConfig.js'
import { hevcDecision } from './bubbles/hevcDecision.js'
import { imService } from '../../session/chat/imService.js'
import { messageCache } from './stores/messageCache.js'

// The composer in a frame of the conversation view's size, over the whole window.
async function mountComposer(conversation) {
  const { default: ChatComposer } = await import('./components/composer/ChatComposer.vue')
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
    'position:fixed;inset:0;z-index:var(--layer-test-harness);display:flex;flex-direction:column;background:var(--theme-workspace-bg,#f8fafc);color:var(--theme-text-primary,#111827)'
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
  registerTestPopup('chatvideos', showChatVideos)
}

const PLAYED_SECONDS = 0.6
const WAIT_MS = 8_000
// Starting the decoder and drawing its first second can take minutes on a small machine
// whose cores another build keeps busy; the wait ends as soon as the clip has played or
// failed, so this is only a bound for a player that hangs (the test's own deadline, which
// scales with the machine, ends the run first).
const PLAYBACK_WAIT_MS = 150_000
const STEADY_MS = 300

async function until(probe, timeoutMs) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = await probe()
    if (value || Date.now() > deadline) return value
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

const centreOf = (box) => `${Math.round(box.left + box.width / 2)},${Math.round(box.top + box.height / 2)}`
const inside = (box, area) => box.top >= area.top && box.bottom <= area.bottom && box.left >= area.left && box.right <= area.right

// Where each video bubble of the open conversation is, once the list stopped moving:
// [{ id, box }] with box null for a bubble outside the list's viewport.
async function videoBubblesAtRest(timeoutMs) {
  let last = ''
  let since = 0
  return until(() => {
    const viewport = document.querySelector('[data-testid="chat-center-pane"] [data-testid="message-list-viewport"]')
    const bubbles = [...(viewport?.querySelectorAll('[data-testid="bubble-video"]') ?? [])]
    if (!bubbles.length) return null
    const area = viewport.getBoundingClientRect()
    const found = bubbles.map((bubble) => {
      const box = bubble.getBoundingClientRect()
      return { id: bubble.closest('[data-message-id]')?.dataset.messageId ?? '', box: inside(box, area) ? box : null }
    })
    const key = JSON.stringify(found)
    if (key !== last) [last, since] = [key, Date.now()]
    return Date.now() - since >= STEADY_MS ? found : null
  }, timeoutMs)
}

// The conversation view's videos played in the gtk shell (the desktop smoke test): the
// chats section opens on the newest one-to-one conversation whose last message is a
// video, and the shell's log says where each video bubble is. A video with sound starts
// only on a real press, so the test's pointer presses one; once its preview played a
// while (or gave up), the log says how it played. Answers "main": drawn in window main.
async function showChatVideos() {
  const log = (line) => frontendDebugLog(`chat videos: ${line}`)
  const home = await until(() => document.querySelector('[data-testid="workspace-home"]') && imService.isLoggedIn && imService.sdkReady, WAIT_MS)
  if (!home) {
    await log('failed: the workspace did not sign the chat client in')
    throw new Error('the workspace did not sign the chat client in')
  }
  const { list } = await imService.getConversationList()
  const newest = list.filter((record) => record.kind === 'c2c' && record.lastMessageType === 'TIMVideoFileElem').sort((a, b) => b.sortTimeMs - a.sortTimeMs)[0]
  if (!newest) {
    await log('failed: no one-to-one conversation ends with a video')
    throw new Error('no one-to-one conversation ends with a video')
  }
  raisePageEvent(OPEN_C2C_EVENT, { userID: newest.userId })
  const bubbles = (await videoBubblesAtRest(WAIT_MS)) ?? []
  await log(`${newest.id} open`)
  for (const { id, box } of bubbles) await log(`${id} ${box ? `press at ${centreOf(box)}` : 'out of view'}`)
  await log('bubbles listed')
  const preview = () => document.querySelector('[data-testid="media-preview-video"]')
  const videoOf = () => preview()?.querySelector('video')
  await until(() => videoOf()?.currentTime >= PLAYED_SECONDS || videoOf()?.error || videoOf()?.ended, PLAYBACK_WAIT_MS)
  const video = videoOf()
  const state = {
    clip: video ? new URL(video.currentSrc || video.src, location.href).pathname.split('/').pop() : '',
    nativeHevc: hevcDecision.hasNativeHevc(),
    mode: preview()?.dataset.mode ?? '',
    currentTime: video?.currentTime ?? 0,
    videoWidth: video?.videoWidth ?? 0,
    videoHeight: video?.videoHeight ?? 0,
    paused: video?.paused ?? true,
    error: video?.error?.code ?? null,
    controls: Boolean(preview()?.querySelector('.plyr')),
  }
  await log(JSON.stringify(state))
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
      const [{ default: MessageBubbleRenderer }, { default: MediaPreviewOverlay }] = await Promise.all([
        import('./components/bubbles/MessageBubbleRenderer.vue'),
        import('./components/media/MediaPreviewOverlay.vue'),
      ])
      const host = document.createElement('div')
      host.setAttribute('data-testid', 'bubbles-test-host')
      host.style.cssText = 'position:fixed;inset:0;z-index:var(--layer-test-mount);overflow-y:auto;padding:16px 24px;background:var(--theme-workspace-bg,#fff)'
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
