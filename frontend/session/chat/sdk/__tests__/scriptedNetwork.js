// A scripted socket for the SDK layer's tests: sockets that open while `up` is true, close at once when it is false, and never answer
// when it is "hang"; requests are answered from `answers` (a value, or a function of the
// request's params). A silenced socket stays open and answers nothing; `sent` keeps every
// request's op.
export function scriptedNetwork() {
  const made = []
  const network = {
    up: true,
    made,
    answers: { login: { userID: 'alice', seq: 0, missed: [], resync: false }, getConversationList: { conversationList: [] }, getTotalUnreadCount: 0 },
  }
  network.WebSocket = class {
    constructor() {
      this.readyState = 0
      this.at = Date.now()
      made.push(this)
      queueMicrotask(() => {
        if (network.up === 'hang') return
        if (network.up) {
          this.readyState = 1
          this.onopen?.()
        } else {
          this.readyState = 3
          this.onclose?.({ code: 1006 })
        }
      })
    }
    send(text) {
      const { id, op, params } = JSON.parse(text)
      ;(this.sent ??= []).push(op)
      if (this.silent) return
      const answer = network.answers[op]
      const data = typeof answer === 'function' ? answer(params) : answer
      queueMicrotask(() => this.onmessage?.({ data: JSON.stringify({ id, code: 0, data: data ?? null }) }))
    }
    close() {
      this.readyState = 3
    }
    // A push from the service.
    push(frame) {
      this.onmessage?.({ data: JSON.stringify(frame) })
    }
    silence() {
      this.silent = true
    }
    lose() {
      this.readyState = 3
      this.onclose?.({ code: 1006 })
    }
  }
  return network
}
