// The stand-in chat service of bench/chat_latency.mjs, in a process of its own so the
// browser driver's work never delays a push. Notes when each MESSAGE_RECEIVED frame is
// handed to its socket. IPC: sends {origin, clockUrl} once listening; answers 'stamps'
// with [[message text, epoch ms], ...] of the benchmark's messages so far. clockUrl
// answers this process's clock, which the pages set theirs by.
import { generateKeyPairSync } from 'node:crypto'
import { createServer } from 'node:http'
import { createStandin } from '../../standin/server.mjs'
import { epochClock } from './probe.js'

const clock = epochClock()
const stamps = new Map()
const { privateKey } = generateKeyPairSync('rsa', { modulusLength: 2048 })
const standin = createStandin({
  privateKeyPem: privateKey.export({ type: 'pkcs8', format: 'pem' }),
  demoPassword: 'bench-demo-password',
  allowedOrigins: [process.env.BENCH_PAGE_ORIGIN],
  chatAppId: Number(process.env.BENCH_CHAT_APP_ID),
  admin: true,
})
await standin.listen(0)
standin.app.websocketServer.on('connection', (socket) => {
  const send = socket.send.bind(socket)
  socket.send = (data, ...rest) => {
    const at = clock()
    send(data, ...rest)
    if (typeof data === 'string' && data.startsWith('{"event":"MESSAGE_RECEIVED"')) {
      for (const match of data.matchAll(/"text":"((?:lat|burst) [^"]+)"/g)) stamps.set(match[1], at)
    }
  }
})
process.on('message', (request) => {
  if (request === 'stamps') process.send({ stamps: [...stamps] })
})
process.on('disconnect', () => {
  clockServer.close()
  standin.close().finally(() => process.exit(0))
})
const clockServer = createServer((request, response) => {
  const now = clock()
  response.writeHead(200, { 'content-type': 'text/plain', 'cache-control': 'no-store', 'access-control-allow-origin': '*' })
  response.end(String(now))
})
await new Promise((resolve) => clockServer.listen(0, '127.0.0.1', resolve))
process.send({ origin: standin.origin, clockUrl: `http://127.0.0.1:${clockServer.address().port}/` })
