// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { STALL_RELOADS, STALL_WAIT_MS, isStuck, watchPlaybackStall } from '../playbackStall.js'

// A video element's observable state, its listeners, and the seeks made on it.
function fakeVideo(state = {}) {
  const listeners = new Map()
  const seeks = []
  const video = {
    paused: false,
    ended: false,
    seeking: false,
    readyState: 2,
    duration: 2,
    ranges: [[0, 2]],
    time: 0.07,
    ...state,
    get buffered() {
      return { length: this.ranges.length, start: (i) => this.ranges[i][0], end: (i) => this.ranges[i][1] }
    },
    get currentTime() {
      return this.time
    },
    set currentTime(value) {
      seeks.push(value)
      this.time = value
    },
    addEventListener: (type, fn) => listeners.set(type, [...(listeners.get(type) ?? []), fn]),
    removeEventListener: (type, fn) =>
      listeners.set(
        type,
        (listeners.get(type) ?? []).filter((other) => other !== fn),
      ),
    fire: (type) => (listeners.get(type) ?? []).forEach((fn) => fn()),
    listenerCount: () => [...listeners.values()].reduce((sum, list) => sum + list.length, 0),
  }
  return { video, seeks }
}

describe('isStuck', () => {
  it.each([
    ['waits with the clip buffered ahead', {}, true],
    ['waits near the end with the rest buffered', { time: 1.8 }, true],
    ['has frames to go on with', { readyState: 3 }, false],
    ['is paused', { paused: true }, false],
    ['has ended', { ended: true }, false],
    ['is seeking already', { seeking: true }, false],
    ['waits for data that has not come', { ranges: [[0, 0.2]] }, false],
    ['has nothing buffered', { ranges: [] }, false],
    ['has its playhead outside every range', { ranges: [[1, 2]] }, false],
  ])('%s', (_, state, stuck) => {
    expect(isStuck(fakeVideo(state).video)).toBe(stuck)
  })
})

describe('watchPlaybackStall', () => {
  // Runs `body` on fake timers with a stuck video under watch.
  function watched(body, state, options = {}) {
    vi.useFakeTimers()
    try {
      const { video, seeks } = fakeVideo(state)
      const loads = []
      video.load = () => loads.push(video.currentTime)
      video.play = vi.fn(() => Promise.resolve())
      const onReload = vi.fn()
      const stop = watchPlaybackStall(video, { onReload, ...options })
      body({ video, seeks, loads, onReload, stop })
    } finally {
      vi.useRealTimers()
    }
  }

  it('loads a video anew once it has waited while stuck, and plays on from where it stood', () =>
    watched(({ video, seeks, loads, onReload }) => {
      video.fire('waiting')
      vi.advanceTimersByTime(STALL_WAIT_MS - 1)
      expect(loads).toEqual([])
      vi.advanceTimersByTime(1)
      expect(loads).toEqual([0.07])
      expect(onReload).toHaveBeenCalledWith(0.07)
      video.time = 0
      video.fire('loadedmetadata')
      expect(seeks).toEqual([0.07])
      expect(video.play).toHaveBeenCalledTimes(1)
      // Metadata read again later (another source) moves nothing.
      video.fire('loadedmetadata')
      expect(seeks).toEqual([0.07])
    }))

  it('reloads at most a few times while shown', () =>
    watched(({ video, loads }) => {
      for (let i = 0; i < STALL_RELOADS + 2; i++) {
        video.fire('waiting')
        vi.advanceTimersByTime(STALL_WAIT_MS)
        video.fire('loadedmetadata')
      }
      expect(loads).toHaveLength(STALL_RELOADS)
    }))

  it('leaves a video alone that plays on, pauses, or waits for data in time', () =>
    watched(({ video, loads }) => {
      video.fire('waiting')
      vi.advanceTimersByTime(STALL_WAIT_MS - 1)
      video.fire('playing')
      vi.advanceTimersByTime(STALL_WAIT_MS)
      video.fire('stalled')
      video.fire('pause')
      vi.advanceTimersByTime(STALL_WAIT_MS)
      video.ranges = [[0, 0.1]]
      video.fire('waiting')
      vi.advanceTimersByTime(STALL_WAIT_MS)
      expect(loads).toEqual([])
    }))

  it('keeps a video paused that was paused while it reloaded', () =>
    watched(({ video, seeks, loads }) => {
      video.fire('waiting')
      vi.advanceTimersByTime(STALL_WAIT_MS)
      expect(loads).toHaveLength(1)
      video.fire('pause')
      video.fire('loadedmetadata')
      expect(seeks).toEqual([])
      expect(video.play).not.toHaveBeenCalled()
    }))

  // load() pauses silently: a caller that moved away meanwhile is asked before it plays.
  it('returns a video to its place without playing when the caller no longer wants it', () => {
    let wanted = true
    watched(
      ({ video, seeks }) => {
        video.fire('waiting')
        vi.advanceTimersByTime(STALL_WAIT_MS)
        wanted = false
        video.fire('loadedmetadata')
        expect(seeks).toEqual([0.07])
        expect(video.play).not.toHaveBeenCalled()
      },
      undefined,
      { canResume: () => wanted },
    )
  })

  it('stops watching when asked: no listener, timer or resume is left', () =>
    watched(({ video, loads, stop }) => {
      video.fire('waiting')
      stop()
      vi.advanceTimersByTime(STALL_WAIT_MS)
      expect(loads).toEqual([])
      expect(video.listenerCount()).toBe(0)
    }))
})
