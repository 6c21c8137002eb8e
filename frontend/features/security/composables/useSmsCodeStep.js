// One SMS code button: refused while a send runs or the resend countdown holds; a check
// may stop it with a warning; a sent code starts the countdown with its toast, a failure
// shows the server's text or the fallback. send() answers false when the code is not
// sent yet (the image captcha comes first); `sent()` then completes it.
import { ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { useSmsCountdown } from '../../../shared/composables/useSmsCountdown.js'

export function useSmsCodeStep({ send, notify, sentText, failedText, refusal = () => '', blocked = () => false }) {
  const sending = ref(false)
  const countdown = useSmsCountdown()

  function sent() {
    countdown.start()
    notify.success(sentText)
  }

  async function request() {
    if (sending.value || countdown.seconds.value > 0 || blocked()) return
    const refused = refusal()
    if (refused) {
      notify.warning(refused)
      return
    }
    sending.value = true
    try {
      if ((await send()) !== false) sent()
    } catch (error) {
      notify.error(errorMessage(error, failedText))
    } finally {
      sending.value = false
    }
  }

  return { sending, seconds: countdown.seconds, request, sent }
}
