/*
 * The provider's order hall: the open orders, polled every 20 s while the hall is shown
 * (60 s once its realtime channel is joined). Signals count only when they come through
 * the joined hall channel, and all they do is ask for one reload 800 ms later: an order
 * opening in one of the channel's scopes, or a listed order closing. Hiding the hall
 * tells the server the provider left; unmounting also leaves the channel.
 */
import { onBeforeUnmount, ref, shallowRef, watch } from 'vue'
import { HALL_SIGNAL_SCHEMA } from '../../../session/chat/payloads/signals.js'
import { onRealtimeReconnected, onRealtimeSignal } from '../../../session/chat/realtimeBus.js'
import { imService } from '../../../session/chat/imService.js'
import { serviceOrderRepository } from '../serviceOrderRepository.js'

export const HALL_POLL_MS = 20000
export const HALL_CHANNEL_POLL_MS = 60000
export const HALL_SIGNAL_DELAY_MS = 800

/**
 * shown: a ref or getter, true while the hall is the active section in a visible page.
 * deps: repository, chat ({ joinRealtimeChannel, leaveRealtimeChannel }), signals
 * ({ onSignal, onReconnected }) and timers, injectable for tests.
 */
export function createProviderOrderHall({
  repository = serviceOrderRepository,
  chat = imService,
  signals = { onSignal: (handler) => onRealtimeSignal(HALL_SIGNAL_SCHEMA, handler), onReconnected: onRealtimeReconnected },
  timers = globalThis,
} = {}) {
  const rows = shallowRef([])
  const loading = ref(false)
  const loaded = ref(false)
  const error = ref(null)
  let loadingNow = null
  let again = false
  let channel = null // { groupId, scopes }
  let pollTimer = null
  let signalTimer = null
  let shown = false
  let stops = []
  let disposed = false

  // A load asked for during a load runs once more after it.
  function load() {
    if (loadingNow) {
      again = true
      return loadingNow
    }
    loadingNow = (async () => {
      do {
        again = false
        loading.value = true
        try {
          rows.value = await repository.hall()
          error.value = null
          loaded.value = true
        } catch (failure) {
          error.value = failure
        } finally {
          loading.value = false
        }
      } while (again && !disposed)
      loadingNow = null
    })()
    return loadingNow
  }

  function schedulePoll() {
    timers.clearInterval(pollTimer)
    pollTimer = shown ? timers.setInterval(() => void load(), channel ? HALL_CHANNEL_POLL_MS : HALL_POLL_MS) : null
  }

  function reloadSoon() {
    timers.clearTimeout(signalTimer)
    signalTimer = timers.setTimeout(() => {
      signalTimer = null
      if (shown) void load()
    }, HALL_SIGNAL_DELAY_MS)
  }

  function onSignal(signal) {
    if (!channel || signal?.groupId !== channel.groupId) return
    const event = String(signal.event ?? '').toUpperCase()
    const scope = `${signal.gameId}#${String(signal.serviceType ?? '').toUpperCase()}`
    if (event === 'OPEN' && channel.scopes.includes(scope)) reloadSoon()
    else if (event === 'CLOSED' && rows.value.some((order) => order.id === String(signal.orderId))) reloadSoon()
  }

  async function joinChannel() {
    if (channel) return
    try {
      const found = await repository.hallChannel()
      if (!found.groupId || channel || disposed) return
      if (!(await chat.joinRealtimeChannel(found.groupId))) return
      if (disposed) {
        void chat.leaveRealtimeChannel(found.groupId)
        return
      }
      channel = found
      schedulePoll()
    } catch {
      // Without the channel the hall keeps polling every 20 s.
    }
  }

  function show() {
    if (shown || disposed) return
    shown = true
    if (stops.length === 0) stops = [signals.onSignal(onSignal), signals.onReconnected(() => shown && void load())]
    void load()
    schedulePoll()
    void joinChannel()
  }

  function hide() {
    if (!shown) return
    shown = false
    schedulePoll()
    timers.clearTimeout(signalTimer)
    void repository.leaveHall()
  }

  function dispose() {
    const wasShown = shown
    hide()
    if (!wasShown) void repository.leaveHall()
    disposed = true
    stops.splice(0).forEach((stop) => stop())
    if (channel) void chat.leaveRealtimeChannel(channel.groupId)
    channel = null
  }

  return {
    rows,
    loading,
    loaded,
    error,
    load,
    show,
    hide,
    dispose,
    onSignal,
    get channel() {
      return channel
    },
  }
}

// The hall for a component: shown follows `visible` (a getter); unmount disposes it.
export function useProviderOrderHall(visible, deps) {
  const hall = createProviderOrderHall(deps)
  watch(visible, (now) => (now ? hall.show() : hall.hide()), { immediate: true })
  onBeforeUnmount(hall.dispose)
  return hall
}
