// The server's record of the signed-in user, apart from the record itself
// (currentUser.js), which every window loads: only a window that asks for it loads this
// and the request layer.
import { ApiPath } from '../api/apiPath.js'
import { asObject, checkAuthEnvelope, errorMessage } from '../api/envelope.js'

export const USER_INFO_FAILED = '获取用户信息失败'

// GET "/app/user/getInfo" through `http` (the request layer renews the token on the way).
// A failure is an Error with the server's message or USER_INFO_FAILED.
export async function requestUserInfo(http) {
  let response
  try {
    response = await http.get(ApiPath.appUserInfo)
  } catch (error) {
    // No answer at all (time-out, no network) says nothing the user can use; the
    // client's error is not kept, its request config holds the token.
    const unanswered = error?.isAxiosError === true && !error.response
    // eslint-disable-next-line preserve-caught-error -- its config holds the token (above)
    throw new Error(unanswered ? USER_INFO_FAILED : errorMessage(error, USER_INFO_FAILED))
  }
  return asObject(checkAuthEnvelope(response.data, USER_INFO_FAILED).data) ?? {}
}
