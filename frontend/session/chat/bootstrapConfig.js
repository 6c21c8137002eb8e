// The chat bootstrap configuration the chat client starts from: the chat application
// id (0: this deployment has no chat), the edition and the service's own accounts;
// beside it the file hosts (origins) whose media service cards may load besides the
// API lines (`chatFileHosts`).
// `appBootstrapConfigService.init()` loads it at start-up, cached copy first, together
// with the feature entitlements; until an object is accepted the client stays without
// chat.
import { StorageKeys, storage } from '../../app/storage.js'
import { appSettingRepository } from '../appSettingRepository.js'
import { appFeatureEntitlementService } from '../featureEntitlements.js'
import { configureChatAccounts, isBusinessNoticeSender, isOfficialAccount } from './chatAccounts.js'
import { isPlainObject, parseJsonObject, text } from '../readers.js'

const EMPTY = Object.freeze({ imSdkAppId: 0, imEdition: 'prod', serverAdmin: '', businessNoticeSender: '' })

let current = EMPTY
let fileHosts = Object.freeze([])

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
  fileHosts = Object.freeze((Array.isArray(source.fileHosts) ? source.fileHosts : []).map(text).filter(Boolean))
  configureChatAccounts(current)
  return true
}

export const chatBootstrapConfig = () => current
export const chatFileHosts = () => fileHosts

// Back to no chat (tests, and a deployment switch).
export function resetChatBootstrapConfig() {
  current = EMPTY
  fileHosts = Object.freeze([])
  configureChatAccounts(current)
}

// The encrypted requests of one `init()`: the imConfig and the feature switches.
export const BOOTSTRAP_ENCRYPTED_REQUESTS = 2

const TRIAL_EDITIONS = new Set(['trial', 'experience'])

/**
 * deps:
 *   storage          the key/value mirror (get, set): the cached configuration
 *   loadImConfig()   the server's configuration object (appSettingRepository.loadImConfig)
 *   loadEntitlements()  the feature entitlements' load, run beside it
 */
export class AppBootstrapConfigService {
  #deps

  constructor(deps = {}) {
    this.#deps = {
      storage,
      loadImConfig: () => appSettingRepository.loadImConfig(),
      loadEntitlements: () => appFeatureEntitlementService.load(),
      ...deps,
    }
  }

  get config() {
    return chatBootstrapConfig()
  }

  get isImTrial() {
    return TRIAL_EDITIONS.has(chatBootstrapConfig().imEdition)
  }

  isOfficialAccount(id) {
    return isOfficialAccount(id)
  }

  isBusinessNoticeSender(id) {
    return isBusinessNoticeSender(id)
  }

  applyConfig(source) {
    return applyChatBootstrapConfig(source)
  }

  // Whether a chat application id is known afterwards: a cached configuration lets the
  // chat start without the server, and a failed request never empties it.
  async init() {
    const { storage: store, loadImConfig, loadEntitlements } = this.#deps
    const cached = parseJsonObject(store.get(StorageKeys.imBootstrapConfigCache))
    if (cached) applyChatBootstrapConfig(cached)
    const [answer] = await Promise.allSettled([loadImConfig(), loadEntitlements()])
    if (answer.status === 'fulfilled' && applyChatBootstrapConfig(answer.value)) {
      store.set(StorageKeys.imBootstrapConfigCache, JSON.stringify(answer.value))
    }
    return chatBootstrapConfig().imSdkAppId > 0
  }
}

export const appBootstrapConfigService = new AppBootstrapConfigService()
