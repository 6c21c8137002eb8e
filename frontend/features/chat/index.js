// The chat area's public face: the chat client (with its group, member, search, status
// and profile operations), the payloads of custom messages, the
// message and conversation records, and the texts of errors and of messages without
// their own. The chat SDK layer (sdk/) is loaded by the chat client on first use, not
// from here.
import { SESSION_INVALIDATED_EVENT } from '../../app/events.js'
import { releaseUnreferencedObjectUrls } from '../../session/chat/attachments/objectUrls.js'
import { revokedTexts } from './composables/revokedTexts.js'
import { imService } from '../../session/chat/imService.js'
import { forbiddenWordList } from './stores/forbiddenWordList.js'
import { messageCache } from './stores/messageCache.js'
import { readReceipts } from './stores/readReceipts.js'

// The window's one file download popover and its picture and video preview, over the main window.
export const overlays = {
  'chat-file-download': () => import('./components/media/FileDownloadPopover.vue'),
  'chat-media-preview': () => import('./components/media/MediaPreviewOverlay.vue'),
}

const OBJECT_URL_SWEEP_MS = 60_000

// Everything the conversation view remembers of the signed-in account.
export function clearConversationViewState() {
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
  if (typeof window !== 'undefined') window.addEventListener(SESSION_INVALIDATED_EVENT, clearConversationViewState)
  // Local pictures and videos no cached message refers to any more.
  setInterval(() => releaseUnreferencedObjectUrls(messageCache.objectUrlsInUse()), OBJECT_URL_SWEEP_MS)
}

// Loaded only in a page marked for tests.
export const exposeTestHooks = async () => (await import('./testHooks.js')).exposeForEndToEndTests()

// The conversation view and the stores behind it.
export const loadChatCenterPane = () => import('./components/ChatCenterPane.vue')
export { messageCache, createMessageCache } from './stores/messageCache.js'
export { chatViewRepository, createChatViewRepository } from './chatViewRepository.js'

export { CREDENTIALS_EXPIRED_REASON, IM_INIT_FAILED, ImService, KICKED_REASON, imService } from '../../session/chat/imService.js'
export {
  GROUP_MEMBER_SEARCH_CACHE_MS,
  GROUP_MEMBER_NAME_CACHE_MS,
  ONLINE_STATUS_TYPE,
  cloudSearchFailure,
  groupProfileRecord,
  isOnlineUserStatus,
  memberRecord,
} from '../../session/chat/imGroups.js'
export {
  AppBootstrapConfigService,
  BOOTSTRAP_ENCRYPTED_REQUESTS,
  appBootstrapConfigService,
  applyChatBootstrapConfig,
  chatBootstrapConfig,
  chatFileHosts,
} from '../../session/chat/bootstrapConfig.js'
export { COMMUNITY_GROUP_TYPE, groupIdOfConversation, groupKinds } from '../../session/chat/groupKinds.js'
export { onRealtimeReconnected, onRealtimeSignal } from '../../session/chat/realtimeBus.js'
export { configureChatAccounts, isBusinessNoticeSender, isOfficialAccount, isServiceAccount } from '../../session/chat/chatAccounts.js'
export * from '../../session/chat/payloads/index.js'
export * from '../../session/chat/records/index.js'
export {
  IM_ERROR_TABLES,
  IM_NOT_READY,
  imErrorMessageFromCode,
  inferImErrorContext,
  localizeSdkErrorText,
  normalizeSdkErrorMessage,
  valueAddedErrorMessage,
  valueAddedFeatureUnavailableMessage,
} from '../../session/chat/errorTexts.js'
export {
  CUSTOM_MESSAGE_FALLBACK,
  GROUP_TIP_TYPES,
  customMessageDisplay,
  groupTipOperationType,
  groupTipText,
  isHiddenGroupTip,
  legacyCallSummary,
  structuredGroupTipText,
} from '../../session/chat/displayTexts.js'
export { messagingOperations } from '../../session/chat/imMessaging.js'
export * from '../../session/chat/attachments/index.js'
export { LocalStatus, createSendPipeline } from './composer/sendPipeline.js'
export { createQuickPhraseRepository, quickPhraseRepository } from './composer/quickPhraseRepository.js'

// The composer under the open conversation (it owns sending; see ChatComposer's props).
export const loadChatComposer = () => import('./components/composer/ChatComposer.vue')
