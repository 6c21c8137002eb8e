/*
 * Received messages said through the window's polite live region, in the open
 * conversation or any other: the sender and the text, once per message (a message the
 * client hears twice, pushed and synced, is said once).
 */
import { announce } from '../../../app/ui/liveAnnouncer.js'
import { imService } from '../../../session/chat/imService.js'

const UNSAID_TYPES = new Set(['TIMGroupTipElem', 'TIMGroupSystemNoticeElem'])
// Ids said lately; older ones are forgotten, their messages long gone by.
const REMEMBERED = 200

export function messageAnnouncement(message) {
  if (!message || message.isSelf || message.isTypingStatus || message.isRevoked || UNSAID_TYPES.has(message.type)) return ''
  const text = String(message.previewText ?? '').trim()
  if (!text) return ''
  const sender = message.nameCard || message.nick || message.from || ''
  return sender ? `${sender}：${text}` : text
}

// Hears the chat client; answers the unsubscribe.
export function followAnnouncedMessages({ chat = imService, say = announce } = {}) {
  const said = new Set()
  return chat.on('messageReceived', (records) => {
    if (!Array.isArray(records)) return
    for (const message of records) {
      const line = messageAnnouncement(message)
      const id = message?.messageID
      if (!line || (id && said.has(id))) continue
      if (id) said.add(id)
      if (said.size > REMEMBERED) said.delete(said.values().next().value)
      say(line)
    }
  })
}
