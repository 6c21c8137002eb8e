// The service's own chat accounts, from the chat bootstrap configuration: the server
// admin (writes business cards, wallet notes, group notices and cloud markers) and
// the business notice sender. Payloads that claim to come from the server are only
// believed when one of these accounts sent them; anybody can write a custom element.
import { text } from '../readers.js'

const accounts = { serverAdmin: '', businessNoticeSender: '' }

// Takes the bootstrap configuration's accounts ({serverAdmin, businessNoticeSender});
// the notice sender defaults to the server admin, as the configuration reads it.
export function configureChatAccounts(config = {}) {
  accounts.serverAdmin = text(config?.serverAdmin) || text(config?.server_admin)
  accounts.businessNoticeSender = text(config?.businessNoticeSender) || text(config?.business_notice_sender) || accounts.serverAdmin
}

export const chatAccounts = () => ({ ...accounts })

// The server admin, compared without case as the bootstrap configuration does.
export function isOfficialAccount(userId) {
  const id = text(userId).toLowerCase()
  return id !== '' && id === accounts.serverAdmin.toLowerCase()
}

export function isBusinessNoticeSender(userId) {
  const id = text(userId)
  return id !== '' && id === accounts.businessNoticeSender
}

// Whether a message's sender may write server-only payloads.
export function isServiceAccount(userId) {
  return isOfficialAccount(userId) || isBusinessNoticeSender(userId)
}
