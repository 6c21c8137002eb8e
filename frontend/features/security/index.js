/*
 * STUB: the least of the account-security area the sign-in screens call, until the
 * branch that builds the area in full is merged; the merge replaces this file.
 */
import { onBeforeUnmount, ref } from 'vue'
import { ApiPath } from '../../api/apiPath.js'
import { asObject, decodeData, text, toWorkbenchError } from '../../api/envelope.js'
import { http } from '../../api/http.js'

// 11 digits, the first "1", the second 3 to 9.
export const MOBILE_PHONE_PATTERN = /^1[3-9]\d{9}$/

export const accountSecurityRepository = {
  // { enabled, imageBase64, id }
  async loadCaptcha() {
    const fallback = '获取验证码失败'
    try {
      const response = await http.get(ApiPath.authCode)
      const data = asObject(decodeData(response.data, fallback)) ?? asObject(response.data) ?? {}
      return { enabled: data.captchaEnabled !== false, imageBase64: text(data.img), id: text(data.uuid) }
    } catch (error) {
      throw toWorkbenchError(error, fallback)
    }
  },
}

// seconds: counts down once a second from `start(total)` to 0; stops when the view goes.
export function useSmsCountdown() {
  const seconds = ref(0)
  let timer = null
  const stop = () => {
    if (timer !== null) clearTimeout(timer)
    timer = null
    seconds.value = 0
  }
  const tick = () => {
    timer = null
    seconds.value = Math.max(0, seconds.value - 1)
    if (seconds.value > 0) timer = setTimeout(tick, 1000)
  }
  const start = (total = 60) => {
    stop()
    seconds.value = total
    timer = setTimeout(tick, 1000)
  }
  onBeforeUnmount(stop)
  return { seconds, start, stop }
}
