// Read receipts: whether this account may send and ask for them (the membership right),
// and whether read marks are drawn (the right, the user's own switch, and never on the
// chat service's trial edition, which forces the switch off).
import { StorageKeys, storage as appStorage } from '../app/storage.js'
import { appBootstrapConfigService } from './chat/bootstrapConfig.js'
import { groupKinds } from './chat/groupKinds.js'
import { FeatureCode, appFeatureEntitlementService } from './featureEntitlements.js'

export const readReceiptsAllowed = () => appFeatureEntitlementService.canUse(FeatureCode.readReceipt)

// { allowed, trial, setting }: the switch is on unless stored as "0".
export function readStatusRule({ allowed, trial, setting }) {
  return allowed === true && trial !== true && String(setting ?? '1') !== '0'
}

export function showsReadStatus(store = appStorage) {
  return readStatusRule({
    allowed: readReceiptsAllowed(),
    trial: appBootstrapConfigService.isImTrial,
    setting: store.get(StorageKeys.privacyShowReadStatus),
  })
}

// A message sent into this conversation asks for receipts: the right is on and the
// service keeps receipts there (one-to-one chats and groups that are not communities).
export function asksReadReceipt(conversation, allowed = readReceiptsAllowed()) {
  if (!allowed || !conversation?.id) return false
  if (conversation.kind !== 'c2c' && conversation.kind !== 'group') return false
  return groupKinds.supportsReadReceipt(conversation.id)
}

// The context the chat client's receipt batch reads: the SDK's own messages of the open
// conversation (the records carry theirs as `sdkMessage`).
export function readReceiptContext({ conversationId, loginUserId, records, allowed = readReceiptsAllowed() }) {
  return {
    isReadStatusEnabled: allowed === true,
    currentConversationId: conversationId,
    loginUserId,
    getMessages: () => (records() ?? []).map((record) => record?.sdkMessage).filter((message) => message && typeof message === 'object'),
  }
}
