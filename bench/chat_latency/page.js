// The measured page of bench/chat_latency.mjs: the window's chat client (imService over the
// SDK layer) signed in to the stand-in, noting when each record reaches the message callback.
import { ImService } from '../../frontend/session/chat/imService.js'
import { epochClock, serviceClockOffset, startTaskProbe } from './probe.js'

const pageClock = epochClock()
// The service's clock once benchStart has set it.
let offset = 0
const now = () => pageClock() + offset
const arrivals = []
// When each burst message's frame reached the page's socket: what the SDK layer and imService
// add on top, apart from the way to the page.
const socketArrivals = new Map()
class NotingWebSocket extends WebSocket {
  constructor(url) {
    super(url)
    this.addEventListener('message', (event) => {
      if (typeof event.data !== 'string' || !event.data.startsWith('{"event":"MESSAGE_RECEIVED"')) return
      const match = /"text":"(burst [^"]+)"/.exec(event.data.slice(0, 1000))
      if (match) socketArrivals.set(match[1], now())
    })
  }
}

window.benchStart = async ({ socketUrl, clockUrl, appId, userID, userSig }) => {
  offset = await serviceClockOffset(clockUrl, pageClock)
  const im = new ImService({
    appId: () => appId,
    sdkOptions: { socketUrl, WebSocket: NotingWebSocket },
    renewSessionCredentials: async () => false,
    storage: { get: () => '' },
    debugLog: () => {},
    raiseEvent: () => {},
  })
  im.on('messageReceived', (records) => {
    const at = now()
    for (const record of records) arrivals.push([String(record.rawMessage?.payload?.text ?? ''), at])
  })
  return im.login(userID, userSig)
}
window.benchArrivals = () => arrivals.splice(0)
window.benchArrivalCount = () => arrivals.length
window.benchSocketArrivals = () => [...socketArrivals]
window.benchProbe = startTaskProbe()
