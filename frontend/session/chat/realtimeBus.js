// Realtime signals of the channel groups and reconnects of the chat service, for
// every part of the page that follows them (the provider order hall, for one).
import { text } from '../readers.js'

const signalListeners = new Set()
const reconnectListeners = new Set()

function runEach(listeners, ...args) {
  for (const listener of [...listeners]) {
    try {
      listener(...args)
    } catch (error) {
      console.warn('[imService] realtime listener failed', error)
    }
  }
}

// handler(signal) for every signal of `schema`; answers the unsubscribe function.
export function onRealtimeSignal(schema, handler) {
  const wanted = text(schema)
  if (!wanted || typeof handler !== 'function') return () => {}
  const entry = (signal) => {
    if (signal?.schema === wanted) handler(signal)
  }
  signalListeners.add(entry)
  return () => signalListeners.delete(entry)
}

export function onRealtimeReconnected(handler) {
  if (typeof handler !== 'function') return () => {}
  reconnectListeners.add(handler)
  return () => reconnectListeners.delete(handler)
}

export const emitRealtimeSignal = (signal) => runEach(signalListeners, signal)
export const emitRealtimeReconnected = () => runEach(reconnectListeners)
