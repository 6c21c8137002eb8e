// The chat bootstrap configuration the chat client starts from: the chat application
// id (0: this deployment has no chat), the edition and the service's own accounts.
// Whatever loads it from the server (with its cache) hands every accepted object in
// here; until then the client stays without chat.
import { configureChatAccounts } from './chatAccounts.js'
import { isPlainObject, text } from './readers.js'

const EMPTY = Object.freeze({ imSdkAppId: 0, imEdition: 'prod', serverAdmin: '', businessNoticeSender: '' })

let current = EMPTY

function appIdOf(source) {
  const raw = ['appId', 'appid', 'sdkAppId', 'imSdkAppId'].map((key) => text(source[key])).find(Boolean) ?? '0'
  const value = Number(raw)
  return Number.isFinite(value) ? Math.trunc(value) : 0
}

// Takes a server object; answers whether it was taken. One without an application id
// never empties a configuration already known.
export function applyChatBootstrapConfig(source) {
  if (!isPlainObject(source)) return false
  const imSdkAppId = appIdOf(source)
  if (!(imSdkAppId > 0)) return false
  const serverAdmin = text(source.serverAdmin) || text(source.server_admin)
  current = Object.freeze({
    imSdkAppId,
    imEdition: (text(source.edition) || text(source.imEdition) || text(source.im_edition)).toLowerCase() || 'prod',
    serverAdmin,
    businessNoticeSender: text(source.businessNoticeSender) || text(source.business_notice_sender) || serverAdmin,
  })
  configureChatAccounts(current)
  return true
}

export const chatBootstrapConfig = () => current

// Back to no chat (tests, and a deployment switch).
export function resetChatBootstrapConfig() {
  current = EMPTY
  configureChatAccounts(current)
}
