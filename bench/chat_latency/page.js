// The measured page of bench/chat_latency.mjs: the window's chat client (imService over the
// SDK layer) signed in to the stand-in, noting when each record reaches the message callback.
import { ImService } from '../../frontend/features/chat/imService.js'
import { epochClock, startTaskProbe } from './probe.js'

const now = epochClock()
const arrivals = []

window.benchStart = async ({ socketUrl, appId, userID, userSig }) => {
  const im = new ImService({
    appId: () => appId,
    sdkOptions: { socketUrl },
    renewSessionCredentials: async () => false,
    storage: { get: () => '' },
    debugLog: () => {},
    raiseEvent: () => {},
  })
  im.setOnMessageReceivedCallback((records) => {
    const at = now()
    for (const record of records) arrivals.push([String(record.rawMessage?.payload?.text ?? ''), at])
  })
  return im.login(userID, userSig)
}
window.benchArrivals = () => arrivals.splice(0)
window.benchArrivalCount = () => arrivals.length
window.benchProbe = startTaskProbe()
