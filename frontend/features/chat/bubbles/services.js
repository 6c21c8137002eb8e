// The window's shared bubble services that need the chat client.
import { imService } from '../../../session/chat/imService.js'
import { createReplyResolver } from './replyReference.js'

export const replyResolver = createReplyResolver({
  findMessage: (id) => imService.findMessage(id),
  findMessageInConversation: (id, conversationId) => imService.findMessageInConversation(id, conversationId),
})
