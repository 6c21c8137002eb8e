/*
 * The auth area's part in the main window's start: the gate over this page's services,
 * the sign-in view's start data, the first-run consent and the root's confirmation,
 * and the end of a sign-in the user lost.
 */
import { isDesktopShell } from '../../app/bridge/index.js'
import { SESSION_INVALIDATED_EVENT, raisePageEvent } from '../../app/events.js'
import { storage } from '../../app/storage.js'
import { apiCrypto, baseUrlManager } from '../../api/http.js'
import { accountDirectory } from '../../session/accountDirectory.js'
import { BOOTSTRAP_ENCRYPTED_REQUESTS, appBootstrapConfigService } from '../../session/chat/bootstrapConfig.js'
import { imService } from '../../session/chat/imService.js'
import { currentUser } from '../../session/currentUser.js'
import { clearDesktopAttention } from '../notify/index.js'
import { authRepository } from './authRepository.js'
import { getAppInstanceProfile } from './instanceProfile.js'
import { ensureImSession } from './imSession.js'
import { createStartupGate } from './startupGate.js'

export const startupGate = createStartupGate({
  storage,
  baseUrlManager,
  bootstrapConfig: () => appBootstrapConfigService,
  imService,
  authRepository,
  user: currentUser,
  ensureImSession,
  recordCurrentAccount: accountDirectory.recordCurrentAccount,
  clearAccountDirectory: accountDirectory.clearAccountDirectory,
  isDesktopShell,
  getAppInstanceProfile,
  isOnline: () => globalThis.navigator?.onLine !== false,
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  // The RSA wrap of the bootstrap load's request keys, done while the probe is out.
  prepareRequests: () => apiCrypto.prepareWrappedKeys(BOOTSTRAP_ENCRYPTED_REQUESTS),
})

export const { runStartupGate, logoutAndClearSession, resumeWithLocalSession, scheduleImSessionRetry } = startupGate

// The sign-in view's start data, loaded behind the splash; when either part fails the
// view loads both itself.
export async function prepareLoginView() {
  try {
    const [initialRegisterConfig, initialCaptcha] = await Promise.all([authRepository.getRegisterConfig(true), authRepository.getCodeImg()])
    return { initialRegisterConfig, initialCaptcha }
  } catch {
    return { initialRegisterConfig: null, initialCaptcha: null }
  }
}

// Every end of a sign-in (the menu's sign-out, the lock screen's, a sign-in the user
// lost) comes here: the page's account-bound state first, then the desktop's unread
// signs, the server session and the chat. The stores that views still shown meanwhile
// could fill again refuse the account's data until the next sign-in (the message
// cache). Answers whether the server confirmed.
export async function endSignIn() {
  raisePageEvent(SESSION_INVALIDATED_EVENT)
  const attention = clearDesktopAttention()
  try {
    return await authRepository.logout()
  } finally {
    await imService.logout()
    await attention
  }
}
