// The resend countdown of an SMS code button: `seconds` falls by one each second from
// `start(total)` down to 0. It stops with the view (or effect scope) that made it.
import { getCurrentScope, onScopeDispose, ref } from 'vue'

export const SMS_COUNTDOWN_SECONDS = 60

export function useSmsCountdown() {
  const seconds = ref(0)
  let timer = null

  function clear() {
    if (timer !== null) clearInterval(timer)
    timer = null
  }

  function stop() {
    clear()
    seconds.value = 0
  }

  function start(total = SMS_COUNTDOWN_SECONDS) {
    clear()
    seconds.value = Math.max(0, Math.floor(total))
    if (seconds.value === 0) return
    timer = setInterval(() => {
      seconds.value -= 1
      if (seconds.value <= 0) stop()
    }, 1000)
  }

  if (getCurrentScope()) onScopeDispose(stop)
  return { seconds, start, stop }
}
