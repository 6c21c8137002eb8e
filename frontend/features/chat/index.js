/*
 * Main files: components/ChatCenterPane.vue (the conversation view) with MessageList (rows
 * memoised by message id through RowsById), MessageRow and ChatSessionHeader; stores/messageCache.js (per-conversation cache, one apply
 * per frame), readReceipts.js; bubbles/ and components/bubbles/ (message kinds, media viewers);
 * composer/ and components/composer/ (editor text, send pipeline, voice); composables/ (menu,
 * scroll, keys, forwarding, announcements); chatViewRepository.js (forbidden words).
 * Stand-in: areas/chatView, media, quickPhrases and standin/chat/. E2E: chat*, bubbles,
 * composer, conversation_*, messaging, open_conversation, attachments_media.
 */
// The chat area's public face: the conversation view and its message cache, and the
// overlays of the main window it opens. The chat client itself is the session layer's
// (session/chat/).
import { OPEN_IMAGE_GALLERY_EVENT, SESSION_INVALIDATED_EVENT } from '../../app/events.js'
import { releaseUnreferencedObjectUrls } from '../../session/chat/attachments/objectUrls.js'
import { revokedTexts } from './composables/revokedTexts.js'
import { imService } from '../../session/chat/imService.js'
import { forbiddenWordList } from './stores/forbiddenWordList.js'
import { messageCache } from './stores/messageCache.js'
import { followAnnouncedMessages } from './composables/announceMessages.js'
import { mediaPreview } from '../../shared/media/mediaPreview.js'
import { readReceipts } from './stores/readReceipts.js'

// The window's one file download popover and its picture and video preview, over the main window.
export const overlays = {
  'chat-file-download': () => import('./components/media/FileDownloadPopover.vue'),
  'chat-media-preview': () => import('./components/media/MediaPreviewOverlay.vue'),
}

const OBJECT_URL_SWEEP_MS = 60_000

// Everything the conversation view remembers of the signed-in account.
function clearConversationViewState() {
  messageCache.clear()
  revokedTexts.clearMemory()
  readReceipts.clear()
  forbiddenWordList.reset()
}

// Run once by the areas registry at start-up.
export function install() {
  // Revokes, edits and read marks reach the caches; receipts the read counts.
  imService.on('messageUpdated', (records) => messageCache.applyUpdates(records))
  imService.on('groupReadReceipt', (receipts) => readReceipts.onReceipts(receipts))
  // Members' new names and faces on the cached messages, the user's own on own ones.
  imService.on('profilesUpdated', (profiles) => messageCache.applyProfiles(profiles, imService.getLoginUserId()))
  if (typeof window !== 'undefined') {
    window.addEventListener(SESSION_INVALIDATED_EVENT, clearConversationViewState)
    // Galleries of other views (a provider's pictures) open in the window's picture viewer.
    window.addEventListener(OPEN_IMAGE_GALLERY_EVENT, (event) => mediaPreview.openImageGallery(event.detail))
  }
  // Local pictures and videos no cached message refers to any more.
  setInterval(() => releaseUnreferencedObjectUrls(messageCache.objectUrlsInUse()), OBJECT_URL_SWEEP_MS)
}

// Received messages join the caches while the workspace shows, whichever section is open,
// and are said through the live region.
export const workspaceServices = {
  receivedMessages: () => messageCache.followReceivedMessages(),
  announcedMessages: () => followAnnouncedMessages(),
}

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

// The sending behind the workspace's forward dialog: messages, favourites, moment and provider cards.
export { forwardFavorites, forwardMessages, recentTargets, shareMomentCard, shareProviderCard } from './composables/forwardMessages.js'

// The conversation view and the stores behind it.
export const loadChatCenterPane = () => import('./components/ChatCenterPane.vue')
// Other areas' tools for a one-to-one chat's toolbar (the registry passes `composerTools`).
export { registerComposerTools } from './composer/composerTools.js'
export { messageCache }

// The window's one file download (confirm, save dialog, progress), for the favourites' save-as.
export { fileDownload } from './bubbles/fileDownload.js'
// Keeping a message as a favourite: the favorites area provides the call.
export { messageFavorites } from './messageFavorites.js'
export { cardStateSource } from './bubbles/cardStateSource.js'
