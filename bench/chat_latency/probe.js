// Shared by both benchmark pages (the bare one inlines it as text).

// Wall-clock milliseconds with sub-millisecond steps: Date.now() pinned at one of its ticks
// to the monotonic clock, so the stand-in's stamps and the page's agree on one machine.
export function epochClock() {
  const start = Date.now()
  let tick
  while ((tick = Date.now()) === start);
  const base = tick - performance.now()
  return () => base + performance.now()
}

// What to add to `now()` to read the service's clock. Two clocks pinned at a Date.now()
// tick each can stand a millisecond apart, as much as the latency measured; of many round
// trips, the shortest brackets the service's reading most tightly.
export async function serviceClockOffset(url, now, rounds = 50) {
  let best = null
  for (let i = 0; i < rounds; i += 1) {
    const sent = now()
    const theirs = Number(await (await fetch(url, { cache: 'no-store' })).text())
    const back = now()
    if (!best || back - sent < best.roundTrip) best = { roundTrip: back - sent, offset: theirs - (sent + back) / 2 }
  }
  return best.offset
}

// The longest main-thread task: Chromium's long-task entries, and as a cross-check the
// widest gap between 5 ms timer ticks (what a task blocking the thread delays).
export function startTaskProbe() {
  const probe = { longTasks: 0, longest: 0, longtaskSupported: false, widestGap: 0 }
  if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
    probe.longtaskSupported = true
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        probe.longTasks += 1
        probe.longest = Math.max(probe.longest, entry.duration)
      }
    }).observe({ type: 'longtask' })
  }
  let last = performance.now()
  const tick = () => {
    const at = performance.now()
    probe.widestGap = Math.max(probe.widestGap, at - last - 5)
    last = at
    setTimeout(tick, 5)
  }
  setTimeout(tick, 5)
  return {
    reset() {
      probe.longTasks = 0
      probe.longest = 0
      probe.widestGap = 0
    },
    read: () => ({ ...probe }),
  }
}
