// Bringing a quoted message into view: the conversation view marks each row with
// data-message-id.
import { toast } from '../../../app/ui/toast.js'

export const NOT_SYNCED_TEXT = '可能还没同步到这台设备'

export function scrollToMessage(messageId, root = globalThis.document) {
  const id = String(messageId ?? '')
  const row = id ? root?.querySelector?.(`[data-message-id="${globalThis.CSS?.escape ? CSS.escape(id) : id.replace(/"/g, '\\"')}"]`) : null
  if (!row) {
    toast.info(NOT_SYNCED_TEXT)
    return false
  }
  row.scrollIntoView({ block: 'center', behavior: 'smooth' })
  return true
}
