// Brings this window's chat connection back from the stored credentials (the start-up
// gate's retries of the chat sign-in). Never fails: every problem answers false.
import { baseUrlManager } from '../../api/http.js'
import { StorageKeys, reloadStorage, storage } from '../../app/storage.js'
import { appBootstrapConfigService, chatBootstrapConfig } from '../../session/chat/bootstrapConfig.js'
import { imService } from '../../session/chat/imService.js'
import { resolveImUserIdFromUserInfo } from './authRepository.js'
import { text } from '../../api/envelope.js'

function storedUserInfo(value) {
  try {
    return JSON.parse(value ?? '')
  } catch {
    return null
  }
}

/**
 * deps (the page's own by default):
 *   reloadStorage()         reads the shell's store again into this window's copy
 *   storage                 the copy (get)
 *   chatAppId()             the chat application id of the bootstrap configuration (0: none)
 *   selectLine()            picks a server line
 *   loadBootstrapConfig()   loads the chat bootstrap configuration; true when it has an app id
 *   imService               the chat client (isInitialized, init, isLoggedIn, login)
 */
export function createImSessionCheck(deps = {}) {
  const d = {
    reloadStorage,
    storage,
    chatAppId: () => chatBootstrapConfig().imSdkAppId,
    selectLine: () => baseUrlManager.initForStartup(),
    loadBootstrapConfig: () => appBootstrapConfigService?.init() ?? false,
    imService,
    ...deps,
  }
  const hasChatApp = () => Number(d.chatAppId()) > 0

  async function attempt() {
    // Another window (or a refresh) may have renewed the signature since this page loaded.
    await d.reloadStorage()
    if (!hasChatApp()) {
      await Promise.resolve()
        .then(d.selectLine)
        .catch(() => {})
      await Promise.resolve()
        .then(d.loadBootstrapConfig)
        .catch(() => false)
      if (!hasChatApp()) return false
    }
    const im = d.imService
    if (!im.isInitialized && !(await im.init())) return false
    if (im.isLoggedIn) return true
    const imUserId = text(d.storage.get(StorageKeys.imUserId)) || resolveImUserIdFromUserInfo(storedUserInfo(d.storage.get(StorageKeys.userInfoCache))) || ''
    const userSig = text(d.storage.get(StorageKeys.userSig))
    if (!imUserId || !userSig) return false
    return (await im.login(imUserId, userSig)) === true
  }

  return async function ensureImSession() {
    try {
      return await attempt()
    } catch {
      return false
    }
  }
}

export const ensureImSession = createImSessionCheck()
