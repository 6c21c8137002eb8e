// Message and conversation records.
export {
  ELEMENT_TYPES,
  conversationIdOf,
  isGroupConversationId,
  normalizeMergedMessages,
  normalizeMessage,
  normalizeMessages,
  revokeNotice,
  SERVER_FORMAT_METHOD,
} from './messageRecord.js'
export { AT_KINDS, isSystemConversation, mentionList, normalizeConversation, normalizeConversations } from './conversationRecord.js'
export { VIDEO_META_KEY, attachVideoMessageMeta, imageChoice, mergedSource, readVideoMessageMeta } from './source.js'
export { fingerprint, stableMessageId } from './stableId.js'
