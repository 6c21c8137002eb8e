/*
 * Switching the window's sign-in between accounts of the directory, and leaving the
 * active one aside so that another can be added. A switch that cannot establish its
 * target falls back to the account it came from; when that fails too, the window is
 * signed out locally and the sign-in view takes over.
 */
import { textOf } from '../../session/readers.js'

export const SwitchTexts = Object.freeze({
  chatSignInFailed: '聊天服务登录失败，请重新登录',
  switchFailed: '切换账号失败',
})

const failureText = (error) => textOf(error?.message) || SwitchTexts.switchFailed

// A step whose failure only means "not signed in": false instead of a throw.
const attempt = (run) =>
  Promise.resolve()
    .then(run)
    .then(
      (ok) => ok === true,
      () => false,
    )

const quietly = (run) =>
  Promise.resolve()
    .then(run)
    .catch(() => {})

/**
 * deps:
 *   user                             the signed-in user's record (session/currentUser.js):
 *                                    credentials.read(), fetchUser() (throws on failure),
 *                                    storeSignedInUser(info)
 *   directory                        createAccountDirectory(storage, user)
 *   endAuthSession()                 ends the request layer's sign-in generation
 *   renewSessionCredentials()        the token refresh; true when it renewed
 *   resolveImUserIdFromUserInfo(info)
 *   chatLogin(imUserId, userSig)     true when the chat service accepted it
 *   chatLogout()
 */
export function createAccountSwitch(deps) {
  const { user, directory } = deps

  async function chatSignIn(userInfo) {
    const stored = user.credentials.read()
    const imUserId = stored.imUserId || textOf(deps.resolveImUserIdFromUserInfo(userInfo))
    const userSig = stored.userSig
    if (!imUserId || !userSig) return false
    return attempt(() => deps.chatLogin(imUserId, userSig))
  }

  // The active keys as activated: the server's record, then the chat sign-in (once more
  // after a token renewal, which also renews the chat signature), then the directory.
  async function establishStoredSession() {
    const userInfo = user.storeSignedInUser(await user.fetchUser())
    let signedIn = await chatSignIn(userInfo)
    if (!signedIn && (await attempt(deps.renewSessionCredentials))) signedIn = await chatSignIn(userInfo)
    if (!signedIn) throw new Error(SwitchTexts.chatSignInFailed)
    directory.recordCurrentAccount(userInfo)
  }

  async function activateAndEstablish(accountId) {
    directory.activateStoredAccount(accountId)
    await establishStoredSession()
  }

  // -> { status: "switched" } | { status: "restored", message } | { status: "login", message }
  async function switchToStoredAccount(targetId, previousId = directory.activeAccountId()) {
    const target = textOf(targetId)
    const previous = textOf(previousId)
    deps.endAuthSession()
    await quietly(deps.chatLogout)
    let message
    try {
      await activateAndEstablish(target)
      return { status: 'switched' }
    } catch (error) {
      message = failureText(error)
      await quietly(deps.chatLogout)
    }
    if (previous && previous !== target) {
      try {
        deps.endAuthSession()
        await activateAndEstablish(previous)
        return { status: 'restored', message }
      } catch {
        await quietly(deps.chatLogout)
      }
    }
    directory.clearActiveSignIn()
    return { status: 'login', message }
  }

  // The active account is put aside, still signed in at the server, for the sign-in
  // view to add another one.
  async function prepareAdditionalLogin() {
    deps.endAuthSession()
    await quietly(deps.chatLogout)
    directory.detachActiveForAdditionalLogin()
  }

  return { establishStoredSession, switchToStoredAccount, prepareAdditionalLogin }
}
