// The rewards of gift cards among received messages. A group's gift card reaches every
// member: only the user it is meant for (its receiver, or anyone when it names none) or
// whoever has that conversation open plays it, and never its sender.
import { imService } from '../../session/chat/imService.js'
import { shownBusinessCard } from '../../session/chat/payloads/businessCards.js'
import { parseBusinessNotice } from '../../session/chat/payloads/signals.js'
import { openConversation } from '../../session/openConversation.js'
import { ORDER_REVIEW_GIFT_BIZ_TYPE, refreshOrderGiftEffects } from './orderGiftInbox.js'
import { playReward } from './rewardQueue.js'
import { rewardVisualFromMessage } from './rewardVisuals.js'

// `me`: the signed-in chat user; `openId`: the conversation the list has open.
export function earnsReward(message, { me, openId }) {
  if (!message || message.isSelf || message.isSilentDeleted || message.isTypingStatus || message.type !== 'TIMCustomElem') return false
  const card = shownBusinessCard(message.customData, message.isServiceWritten)
  if (card?.kind !== 'gift') return false
  return !card.receiverImUserId || card.receiverImUserId === me || message.conversationID === openId
}

// Queues the reward a received message's card shows; false when it shows none.
export function playRewardOf(message) {
  const visual = rewardVisualFromMessage(message)
  if (visual) playReward(visual)
  return visual !== null
}

// A platform notice that a buyer's review came with a gift: the order gift inbox has it.
export const announcesOrderGift = (message) =>
  message?.isPlatformNotice === true && parseBusinessNotice(message.customData || message.text)?.bizType === ORDER_REVIEW_GIFT_BIZ_TYPE

// Hears the chat client; answers the unsubscribe. deps: chat, open (the session's open
// conversation), reward(message), refreshOrderGifts().
export function followReceivedGifts({ chat = imService, open = openConversation, reward = playRewardOf, refreshOrderGifts = refreshOrderGiftEffects } = {}) {
  return chat.on('messageReceived', (records) => {
    if (!Array.isArray(records)) return
    const context = { me: chat.getLoginUserId?.() ?? '', openId: open.id }
    for (const message of records) if (earnsReward(message, context)) reward(message)
    if (records.some(announcesOrderGift)) refreshOrderGifts()
  })
}
