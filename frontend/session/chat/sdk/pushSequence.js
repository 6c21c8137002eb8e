// The service numbers each user's pushes; they are applied in that order and each once.
// Pushes may overtake each other on the way, so one ahead of the next expected number
// waits briefly for the ones before it; a gap still open after `holdMs` is fetched from
// the service. What the service cannot give any more is given up, so nothing waits for
// ever behind it.
export const GAP_HOLD_MS = 1000
// A fetched gap is applied in slices of this long, each in a task of its own.
const FILL_SLICE_MS = 8

/**
 * apply(frame): applies one push; fetchMissed(afterSeq) -> {frames, seq, resync}: the
 * service's pushes after afterSeq, in order (resync: it no longer has them; the caller
 * reloaded instead and the sequence goes on from seq); timers: setTimeout/clearTimeout;
 * now() and nextTask() (resolves in a later task) pace the applying of a fetched gap.
 */
export function createPushSequence({
  apply,
  fetchMissed,
  holdMs = GAP_HOLD_MS,
  timers = globalThis,
  now = () => Date.now(),
  nextTask = () => new Promise((resolve) => timers.setTimeout(resolve, 0)),
}) {
  let position = null // the number of the last push applied
  const held = new Map() // number -> push that came ahead of a gap
  let timer = null
  let fetching = false
  let generation = 0

  function stopTimer() {
    if (timer !== null) timers.clearTimeout(timer)
    timer = null
  }

  function armTimer() {
    if (timer === null && !fetching && held.size > 0) timer = timers.setTimeout(fill, holdMs)
  }

  // Applies the held pushes that follow on now; drops those already passed.
  function release() {
    while (position !== null && held.has(position + 1)) {
      position += 1
      const frame = held.get(position)
      held.delete(position)
      apply(frame)
    }
    for (const seq of held.keys()) if (position !== null && seq <= position) held.delete(seq)
    if (held.size === 0) stopTimer()
    else armTimer()
  }

  function push(frame) {
    if (!Number.isInteger(frame?.seq)) return apply(frame)
    const seq = frame.seq
    if (position !== null && seq <= position) return
    if (position === null || seq === position + 1) {
      position = seq
      apply(frame)
      release()
      return
    }
    if (!held.has(seq)) held.set(seq, frame)
    armTimer()
  }

  async function fill() {
    timer = null
    if (held.size === 0 || fetching) return
    const mine = generation
    fetching = true
    let answer
    try {
      answer = await fetchMissed(position)
    } catch {
      answer = null
    } finally {
      fetching = false
    }
    if (mine !== generation) return
    // Not answered (the socket went): try again later; a reconnect's catch-up may come first.
    if (!answer) return armTimer()
    if (answer.resync) return reset(answer.seq)
    // Pushes arriving meanwhile take their place by number, so nothing is applied twice.
    fetching = true
    try {
      let started = now()
      for (const frame of answer.frames ?? []) {
        push(frame)
        if (now() - started < FILL_SLICE_MS) continue
        await nextTask()
        if (mine !== generation) return
        started = now()
      }
    } finally {
      fetching = false
    }
    // The service gave what it had up to its number: what is still missing there will not
    // come. Pushes held past it came while the gap was applied and wait as any would.
    const upTo = Number.isInteger(answer.seq) ? answer.seq : Infinity
    while (held.size > 0) {
      const first = Math.min(...held.keys())
      if (first > upTo + 1) break
      position = first - 1
      release()
    }
    if (upTo !== Infinity && position !== null && position < upTo) position = upTo
    armTimer()
  }

  // From here on the sequence goes on from `seq`; held pushes after it stay.
  function reset(seq) {
    position = Number.isInteger(seq) ? seq : null
    release()
  }

  return {
    push,
    get position() {
      return position
    },
    // A push of the service's catch-up (after a reconnect): true when it is new. The
    // caller applies it.
    take(frame) {
      if (!Number.isInteger(frame?.seq)) return true
      if (position !== null && frame.seq <= position) return false
      position = frame.seq
      held.delete(frame.seq)
      return true
    },
    // The service's number after a catch-up: what it holds up to there was given.
    moveTo(seq) {
      if (Number.isInteger(seq) && (position === null || seq > position)) position = seq
    },
    release,
    reset,
    // Signed out: nothing held, nothing fetched.
    clear() {
      generation += 1
      stopTimer()
      held.clear()
      position = null
    },
  }
}
