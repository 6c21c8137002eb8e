// The chat area's public face: the chat client (with its group, member, search, status
// and profile operations), the payloads of custom messages, the
// message and conversation records, and the texts of errors and of messages without
// their own. The chat SDK layer (sdk/) is loaded by the chat client on first use, not
// from here.
import { exposeForEndToEndTests } from './testHooks.js'

// Run once by the areas registry at start-up.
export function install() {
  exposeForEndToEndTests()
}

export { CREDENTIALS_EXPIRED_REASON, IM_INIT_FAILED, ImService, KICKED_REASON, imService } from './imService.js'
export {
  GROUP_MEMBER_SEARCH_CACHE_MS,
  GROUP_MEMBER_NAME_CACHE_MS,
  ONLINE_STATUS_TYPE,
  cloudSearchFailure,
  groupProfileRecord,
  isOnlineUserStatus,
  memberRecord,
} from './imGroups.js'
export {
  AppBootstrapConfigService,
  BOOTSTRAP_ENCRYPTED_REQUESTS,
  appBootstrapConfigService,
  applyChatBootstrapConfig,
  chatBootstrapConfig,
  chatFileHosts,
} from './bootstrapConfig.js'
export { COMMUNITY_GROUP_TYPE, groupIdOfConversation, groupKinds } from './groupKinds.js'
export { onRealtimeReconnected, onRealtimeSignal } from './realtimeBus.js'
export { configureChatAccounts, isBusinessNoticeSender, isOfficialAccount, isServiceAccount } from './chatAccounts.js'
export * from './payloads/index.js'
export * from './records/index.js'
export {
  IM_ERROR_TABLES,
  IM_NOT_READY,
  imErrorMessageFromCode,
  inferImErrorContext,
  localizeSdkErrorText,
  normalizeSdkErrorMessage,
  valueAddedErrorMessage,
  valueAddedFeatureUnavailableMessage,
} from './errorTexts.js'
export {
  CUSTOM_MESSAGE_FALLBACK,
  GROUP_TIP_TYPES,
  customMessageDisplay,
  groupTipOperationType,
  groupTipText,
  isHiddenGroupTip,
  legacyCallSummary,
  structuredGroupTipText,
} from './displayTexts.js'
export { messagingOperations } from './imMessaging.js'
export * from './attachments/index.js'
export { LocalStatus, createSendPipeline } from './composer/sendPipeline.js'
export { createQuickPhraseRepository, quickPhraseRepository } from './composer/quickPhraseRepository.js'

// The composer under the open conversation (it owns sending; see ChatComposer's props).
export const loadChatComposer = () => import('./components/composer/ChatComposer.vue')
