// The one way the session's services tell others what happened: on(event, fn) answers the
// unsubscribe. Listeners run in the order they subscribed; a failing one is logged and
// stops neither the others nor the caller of emit (often the SDK's own event dispatch).
// With `events` given, an unknown name is a TypeError, so a misspelt subscription fails
// where it is written instead of never hearing anything.
export function createEmitter({ name = 'emitter', events = null } = {}) {
  const known = events ? new Set(events) : null
  const listeners = new Map()

  function check(event) {
    if (known && !known.has(event)) throw new TypeError(`${name}: unknown event "${event}"`)
  }

  function on(event, fn) {
    check(event)
    if (typeof fn !== 'function') throw new TypeError(`${name}: the listener of "${event}" must be a function`)
    // A function subscribed twice to one event is heard once.
    if (!listeners.has(event)) listeners.set(event, new Set())
    listeners.get(event).add(fn)
    return () => listeners.get(event)?.delete(fn)
  }

  function emit(event, ...args) {
    check(event)
    for (const fn of [...(listeners.get(event) ?? [])]) {
      try {
        fn(...args)
      } catch (error) {
        console.warn(`[${name}] listener of "${event}" failed`, error)
      }
    }
  }

  return { on, emit }
}
