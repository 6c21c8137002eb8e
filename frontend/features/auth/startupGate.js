/*
 * The start-up gate of the main window: it decides between the sign-in view and the
 * workspace before either shows. A stored sign-in is resumed only when the user chose
 * automatic sign-in at a password sign-in, only in the default instance profile, and
 * only once the server and the chat service accepted it; otherwise it is ended. A
 * network failure does not throw the user out: the workspace opens on the cached
 * user record and the chat sign-in is retried in the background.
 */
import { StorageKeys } from '../../app/storage.js'

export const BOOTSTRAP_CONFIG_TRIES = 3
export const BOOTSTRAP_CONFIG_RETRY_MS = 350
export const IM_RETRY_DELAYS_MS = Object.freeze([5000, 15000, 30000, 60000])
export const IM_RETRY_LATER_MS = 120000
export const PASSWORD_GRANT = 'frontendPassword'

export const GATE_HINTS = Object.freeze({
  probingLines: '正在探测可用线路...',
  retryingLines: '正在重试网络线路...',
  loadingBootstrapConfig: '正在加载基础配置...',
  verifyingSignIn: '正在验证登录状态...',
  connectingChat: '正在连接聊天服务...',
})

const SESSION_KEYS = Object.freeze([StorageKeys.accessToken, StorageKeys.refreshToken, StorageKeys.userSig, StorageKeys.imUserId, StorageKeys.activeUserId])

export const errorText = (error) => String(error?.message ?? error)

export const imRetryDelayMs = (attempt) => IM_RETRY_DELAYS_MS[attempt] ?? IM_RETRY_LATER_MS

/**
 * deps:
 *   storage                      the key/value mirror (get)
 *   baseUrlManager               available, initForStartup()
 *   bootstrapConfig()            the chat bootstrap configuration service: init() -> boolean
 *   imService                    init(), login(id, sig), logout(), isLoggedIn
 *   authRepository               resolveImUserIdFromUserInfo(info), logout()
 *   user                         the signed-in user's record: fetchUser(), storeSignedInUser(info)
 *   ensureImSession()            whether the chat sign-in is back afterwards
 *   recordCurrentAccount(info)   clearAccountDirectory()   the account directory
 *   isDesktopShell()             getAppInstanceProfile()   { id, isDefault }
 *   isOnline()                   whether the browser reports a network
 *   prepareRequests()            readies the next steps' requests; run while the first line
 *                                probe is on the wire, where the page would only wait
 *   sleep(ms)
 */
export function createStartupGate(deps) {
  const { storage, imService, authRepository } = deps
  const read = (key) => String(storage.get(key) ?? '').trim()
  const noHint = () => {}
  let retryTimer = null

  async function ensureNetworkLineReady(setHint = noHint, askRetry) {
    const lines = deps.baseUrlManager
    if (lines.available) return true
    setHint(GATE_HINTS.probingLines)
    const probing = lines.initForStartup()
    try {
      deps.prepareRequests?.()
    } catch {
      // the requests prepare themselves when they go
    }
    await probing
    while (!lines.available) {
      const retry = typeof askRetry === 'function' ? await askRetry() : false
      if (retry !== true) return false
      setHint(GATE_HINTS.retryingLines)
      await lines.initForStartup()
    }
    return true
  }

  async function ensureBootstrapConfigReady(setHint = noHint) {
    for (let attempt = 0; attempt < BOOTSTRAP_CONFIG_TRIES; attempt++) {
      setHint(GATE_HINTS.loadingBootstrapConfig)
      const loaded = await Promise.resolve()
        .then(() => deps.bootstrapConfig().init())
        .catch(() => false)
      if (loaded === true) return true
      await deps.sleep(BOOTSTRAP_CONFIG_RETRY_MS)
    }
    return false
  }

  // Ends the stored sign-in completely: the directory, the server's session, the keys
  // and the chat connection.
  async function logoutAndClearSession() {
    cancelImSessionRetry()
    deps.clearAccountDirectory()
    if (SESSION_KEYS.every((key) => read(key) === '')) return
    try {
      await authRepository.logout()
    } catch {
      // the keys are gone whatever the server answered
    }
    try {
      await imService.logout()
    } catch {
      // signed out locally either way
    }
  }

  // The workspace on the cached user record when the server cannot confirm the sign-in;
  // the chat connection follows when it can.
  async function resumeWithLocalSession(setHint = noHint) {
    if (!read(StorageKeys.accessToken) || !read(StorageKeys.refreshToken)) {
      await logoutAndClearSession()
      return 'login'
    }
    if (!read(StorageKeys.userInfoCache)) return 'login'
    const imUserId = read(StorageKeys.imUserId)
    const userSig = read(StorageKeys.userSig)
    try {
      if (await imService.init()) {
        setHint(GATE_HINTS.connectingChat)
        if (imUserId && userSig && (await imService.login(imUserId, userSig))) return 'home'
      }
    } catch {
      // retried below
    }
    scheduleImSessionRetry()
    return 'home'
  }

  function cancelImSessionRetry() {
    if (retryTimer !== null) clearTimeout(retryTimer)
    retryTimer = null
  }

  // One timer at a time; it stops once the tokens are gone or the chat is signed in.
  function scheduleImSessionRetry(attempt = 0) {
    cancelImSessionRetry()
    const timer = setTimeout(async () => {
      if (retryTimer === timer) retryTimer = null
      if (!read(StorageKeys.accessToken) || !read(StorageKeys.refreshToken) || imService.isLoggedIn) return
      const back = await Promise.resolve()
        .then(() => deps.ensureImSession())
        .catch(() => false)
      // A newer schedule (or a sign-out) during the attempt owns the retries now.
      if (back !== true && retryTimer === null) scheduleImSessionRetry(attempt + 1)
    }, imRetryDelayMs(attempt))
    retryTimer = timer
  }

  function automaticSignInAllowed(values) {
    const grantAllowed = values.grantType === '' || values.grantType === PASSWORD_GRANT
    return values.autoLogin === '1' && grantAllowed && values.autoUser !== '' && values.autoUser === values.activeUser
  }

  // Without the four credentials every later step answers "login", so the caller may
  // start what the sign-in view needs while the bootstrap configuration loads.
  const signInCertain = () => [StorageKeys.accessToken, StorageKeys.refreshToken, StorageKeys.userSig, StorageKeys.imUserId].some((key) => !read(key))

  async function gate(setHint, askRetry, onLoginCertain) {
    if (!(await ensureNetworkLineReady(setHint, askRetry))) return 'login'
    if (signInCertain()) onLoginCertain()
    if (!(await ensureBootstrapConfigReady(setHint))) return 'login'

    const values = {
      accessToken: read(StorageKeys.accessToken),
      refreshToken: read(StorageKeys.refreshToken),
      userSig: read(StorageKeys.userSig),
      imUserId: read(StorageKeys.imUserId),
      grantType: read(StorageKeys.lastGrantType),
      autoLogin: read(StorageKeys.autoLoginEnabled),
      autoUser: read(StorageKeys.autoLoginUserId),
      activeUser: read(StorageKeys.activeUserId),
    }
    const ended = async () => {
      await logoutAndClearSession()
      return 'login'
    }
    if (!values.accessToken || !values.refreshToken || !values.userSig || !values.imUserId) return ended()
    if (deps.isDesktopShell() && !(await deps.getAppInstanceProfile()).isDefault) return ended()
    if (!automaticSignInAllowed(values)) return ended()

    setHint(GATE_HINTS.verifyingSignIn)
    let answer
    try {
      answer = await deps.user.fetchUser()
    } catch {
      return resumeWithLocalSession(setHint)
    }
    const userInfo = deps.user.storeSignedInUser(answer)

    const chatUserId = String(authRepository.resolveImUserIdFromUserInfo(userInfo) ?? '').trim()
    if (!chatUserId) return ended()
    if (!(await imService.init())) return ended()

    setHint(GATE_HINTS.connectingChat)
    if (await imService.login(chatUserId, values.userSig)) {
      deps.recordCurrentAccount(userInfo)
      return 'home'
    }
    return deps.isOnline() ? ended() : resumeWithLocalSession(setHint)
  }

  // Always ends with "login" or "home": a step that fails unexpectedly leaves the
  // stored sign-in for the next start and shows the sign-in view.
  // `onLoginCertain` runs at most once, as soon as the answer is sure to be "login".
  async function runStartupGate(setHint = noHint, askRetry, onLoginCertain) {
    let certain = typeof onLoginCertain === 'function' ? onLoginCertain : null
    const announce = () => {
      const run = certain
      certain = null
      try {
        run?.()
      } catch (error) {
        console.error(`quillo: preparing the sign-in view failed: ${errorText(error)}`)
      }
    }
    try {
      return await gate(typeof setHint === 'function' ? setHint : noHint, askRetry, announce)
    } catch (error) {
      // Only the text: a request error carries its headers, the token among them.
      console.error(`quillo: the start-up gate failed: ${errorText(error)}`)
      return 'login'
    }
  }

  return {
    runStartupGate,
    ensureNetworkLineReady,
    ensureBootstrapConfigReady,
    logoutAndClearSession,
    resumeWithLocalSession,
    scheduleImSessionRetry,
    cancelImSessionRetry,
  }
}
