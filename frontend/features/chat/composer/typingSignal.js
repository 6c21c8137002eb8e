/*
 * The typing signal of one-to-one chats: a change of a focused, non-blank field sends
 * "typing" at most once every 3 s; 5 s after the last change (or at once when asked) the
 * end is sent, once.
 */
export const TYPING_REPEAT_MS = 3000
export const TYPING_IDLE_MS = 5000

export function createTypingSignal({ send, now = Date.now, setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  let typing = false
  let lastSentAt = -Infinity
  let idle = null

  function stopTimer() {
    if (idle !== null) clearTimer(idle)
    idle = null
  }

  function end() {
    stopTimer()
    if (!typing) return
    typing = false
    lastSentAt = -Infinity
    send(false)
  }

  // A change of the field's text while it has the focus.
  function change(value, { focused = true } = {}) {
    if (!focused || !String(value ?? '').trim()) return
    if (now() - lastSentAt >= TYPING_REPEAT_MS) {
      lastSentAt = now()
      typing = true
      send(true)
    }
    stopTimer()
    idle = setTimer(end, TYPING_IDLE_MS)
  }

  return {
    change,
    end,
    get typing() {
      return typing
    },
  }
}
