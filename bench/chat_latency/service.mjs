// The stand-in chat service of bench/chat_latency.mjs, in a process of its own so the
// browser driver's work never delays a push. Notes when each MESSAGE_RECEIVED frame is
// handed to its socket. IPC: sends {origin} once listening; answers 'stamps' with
// [[message text, epoch ms], ...] of the benchmark's messages so far.
import { generateKeyPairSync } from 'node:crypto'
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
process.on('disconnect', () => standin.close().finally(() => process.exit(0)))
process.send({ origin: standin.origin })
