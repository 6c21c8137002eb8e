// A bare chat socket for the tests: requests answer their reply frame, pushes are
// recorded in arrival order.
import WebSocket from 'ws'
import { scaled } from '../../tests/waiting.mjs'

export async function openChat(origin, path = '/im/socket', options = {}) {
  const socket = new WebSocket(`${origin.replace(/^http/, 'ws')}${path}`, options)
  const pending = new Map()
  const pushes = []
  const waiters = new Set()
  let nextId = 0
  socket.on('message', (raw) => {
    const frame = JSON.parse(raw.toString())
    if (frame.event) {
      pushes.push(frame)
      for (const waiter of waiters) waiter()
    } else {
      const resolve = pending.get(frame.id)
      pending.delete(frame.id)
      resolve?.(frame)
    }
  })
  const closed = new Promise((resolve) => socket.on('close', (code) => resolve(code)))
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  return {
    socket,
    pushes,
    closed,
    // The reply frame: {id, code, message?, data?}.
    request(op, params) {
      const id = `r${++nextId}`
      return new Promise((resolve) => {
        pending.set(id, resolve)
        socket.send(JSON.stringify({ id, op, params }))
      })
    },
    // Its data; throws on a refusal.
    async call(op, params) {
      const reply = await this.request(op, params)
      if (reply.code !== 0) throw Object.assign(new Error(`${op}: ${reply.code} ${reply.message}`), { code: reply.code })
      return reply.data
    },
    // Resolves once the service answered a ping: every push it sent this socket before has
    // arrived, so a push that did not come will not.
    caughtUp() {
      return this.request('ping')
    },
    sendRaw: (text) => socket.send(text),
    nextReply: () => new Promise((resolve) => socket.once('message', (raw) => resolve(JSON.parse(raw.toString())))),
    // Resolves with the pushes of `event` once `count` of them (matching `test`) arrived,
    // within the scaled `timeoutMs`.
    waitFor(event, test = () => true, count = 1, timeoutMs = 5000) {
      const matching = () => pushes.filter((p) => p.event === event && test(p.data))
      return new Promise((resolve, reject) => {
        const check = () => {
          if (matching().length >= count) {
            waiters.delete(check)
            clearTimeout(timer)
            resolve(matching())
          }
        }
        const timer = setTimeout(() => {
          waiters.delete(check)
          reject(new Error(`timed out waiting for ${count} x ${event} (have ${matching().length})`))
        }, scaled(timeoutMs))
        waiters.add(check)
        check()
      })
    },
    close: () => socket.close(),
  }
}

// Opens a socket and signs in as `userID` with a signature the admin API issues.
export async function signInChat(origin, admin, userID, extra = {}) {
  const chat = await openChat(origin)
  const { userSig } = await admin.chat.sig(userID)
  const data = await chat.call('login', { userID, userSig, ...extra })
  return Object.assign(chat, { userID, login: data })
}
