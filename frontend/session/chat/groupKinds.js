// Which type each known group has, so that views can tell communities (no read
// receipts) from ordinary groups without asking the service again.
import { reactive } from 'vue'
import { text } from '../readers.js'

export const COMMUNITY_GROUP_TYPE = 'Community'

export const groupIdOfConversation = (conversationId) => text(conversationId).replace(/^GROUP/, '')

const kinds = reactive(new Map())

export const groupKinds = {
  kinds,
  remember(groupId, groupType) {
    const id = text(groupId)
    const type = text(groupType)
    if (id && type) kinds.set(id, type)
  },
  typeOf: (groupId) => kinds.get(text(groupId)) ?? '',
  isCommunity: (groupId) => kinds.get(text(groupId)) === COMMUNITY_GROUP_TYPE,
  supportsReadReceipt(conversationId) {
    const id = text(conversationId)
    if (!id.startsWith('GROUP')) return id !== ''
    return !groupKinds.isCommunity(groupIdOfConversation(id))
  },
  // A new account sees other groups.
  reset: () => kinds.clear(),
}
