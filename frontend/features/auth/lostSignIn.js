/*
 * The main window's answer to a sign-in lost while the workspace shows: the request
 * layer's "zq:unauthorized" or the chat client's "zq:im-kicked" raise one mask, which
 * shows the latest reason; its button ends the sign-in and returns to the sign-in view.
 */
import { reactive } from 'vue'
import { errorText } from './startupGate.js'

export const LOST_SIGN_IN_TEXTS = Object.freeze({
  initial: '您的账号在别的地方登录，本机已下线',
  unauthorized: '登录状态已失效，请重新登录',
  kicked: '你的账号已在其他设备登录，当前设备已下线',
  returning: '当前会话已失效，正在返回登录页...',
})
export const RELOGIN_MIN_MS = 320

/**
 * root         the root view's controls: view, started, switching, setHint(text), showLoginView(minimumMs)
 * endSignIn()  ends the stored sign-in (server, keys, chat) and tells the page
 */
export function createLostSignIn({ root, endSignIn }) {
  const state = reactive({ visible: false, message: LOST_SIGN_IN_TEXTS.initial, signingOut: false })

  function onUnauthorized() {
    if (!root.started || root.switching || state.signingOut || state.visible || root.view !== 'home') return
    state.message = LOST_SIGN_IN_TEXTS.unauthorized
    state.visible = true
  }

  function onImKicked(event) {
    if (!root.started) return
    const reason = typeof event?.detail?.reason === 'string' ? event.detail.reason.trim() : ''
    state.message = reason || LOST_SIGN_IN_TEXTS.kicked
    state.visible = true
  }

  async function relogin() {
    if (state.signingOut) return
    state.visible = false
    state.signingOut = true
    try {
      root.setHint(LOST_SIGN_IN_TEXTS.returning)
      try {
        await endSignIn()
      } catch (error) {
        // Only the text: a request error carries its headers, the token among them.
        console.error(`quillo: ending the lost sign-in failed: ${errorText(error)}`)
      }
      await root.showLoginView(RELOGIN_MIN_MS)
    } finally {
      state.signingOut = false
    }
  }

  return { state, onUnauthorized, onImKicked, relogin }
}
