/*
 * What every sign-in does after its token exchange: read the user record, sign in to
 * the chat service with the exchange's credentials, and record the account. Any
 * failure before the end signs out again, so no half sign-in stays behind.
 */
import { firstText, textOf } from '../../session/readers.js'

export const SIGN_IN_INCOMPLETE = '登录信息不完整，请重新登录'
export const CHAT_SIGN_IN_FAILED = '聊天服务登录失败，请重新登录'

const USER_ID_FIELDS = ['id', 'userId', 'user_id', 'uid']
const AVATAR_FIELDS = ['avatar', 'avatarUrl', 'avatar_url', 'headImg', 'headImgUrl', 'head_img', 'head_img_url']
const NAME_FIELDS = ['nickname', 'nickName', 'name', 'username', 'userName', 'account']

// deps: { auth: { resolveImUserIdFromUserInfo, logout }, user: { fetchUser, storeSignedInUser }
//         (session/currentUser.js), chatLogin(imUserId, userSig) -> boolean, chatLogout(),
//         recordCurrentAccount(userInfo) }
// result: the exchange's login result ({ userSig, imUserId, ... }).
// Resolves to { userInfo, userId, avatar, name }.
export async function completeSignIn(deps, result) {
  let chatSignedIn = false
  try {
    const userInfo = deps.user.storeSignedInUser(await deps.user.fetchUser())
    const userId = firstText(userInfo, USER_ID_FIELDS)

    const userSig = textOf(result?.userSig)
    const imUserId = textOf(result?.imUserId) || textOf(deps.auth.resolveImUserIdFromUserInfo(userInfo))
    if (!userSig || !imUserId) throw new Error(SIGN_IN_INCOMPLETE)
    chatSignedIn = await Promise.resolve()
      .then(() => deps.chatLogin(imUserId, userSig))
      .then(
        (ok) => ok === true,
        () => false,
      )
    if (!chatSignedIn) throw new Error(CHAT_SIGN_IN_FAILED)

    await deps.recordCurrentAccount(userInfo)
    return { userInfo, userId, avatar: firstText(userInfo, AVATAR_FIELDS), name: firstText(userInfo, NAME_FIELDS) }
  } catch (error) {
    await signOutAgain(deps, chatSignedIn)
    throw error
  }
}

async function signOutAgain(deps, chatSignedIn) {
  // The failure the user sees is the sign-in's; a failed sign-out adds nothing to it.
  if (chatSignedIn) await Promise.resolve(deps.chatLogout?.()).catch(() => {})
  await Promise.resolve()
    .then(() => deps.auth.logout())
    .catch(() => {})
}
