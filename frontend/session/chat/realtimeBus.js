// Realtime signals of the channel groups and reconnects of the chat service, for
// every part of the page that follows them (the provider order hall, for one).
import { createEmitter } from '../emitter.js'
import { text } from '../readers.js'

const bus = createEmitter({ name: 'realtimeBus', events: ['signal', 'reconnected'] })

// handler(signal) for every signal of `schema`; answers the unsubscribe function.
export function onRealtimeSignal(schema, handler) {
  const wanted = text(schema)
  if (!wanted || typeof handler !== 'function') return () => {}
  return bus.on('signal', (signal) => {
    if (signal?.schema === wanted) handler(signal)
  })
}

export function onRealtimeReconnected(handler) {
  if (typeof handler !== 'function') return () => {}
  return bus.on('reconnected', handler)
}

export const emitRealtimeSignal = (signal) => bus.emit('signal', signal)
export const emitRealtimeReconnected = () => bus.emit('reconnected')
