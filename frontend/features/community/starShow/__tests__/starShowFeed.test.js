import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { reactive } from 'vue'
import { starShowItem } from '../../starShowRepository.js'
import { createStarShowFeed } from '../starShowFeed.js'

// A video element whose file loads after 50 ms: "ok" (portrait), "wide", "broken" (a
// media error) or "hang" (never answers). `refuseSound` refuses playback with sound.
class FakeVideo extends EventTarget {
  static made = []
  static refuseSound = false
  paused = true
  muted = false
  volume = 1
  currentTime = 0
  duration = 2
  videoWidth = 0
  videoHeight = 0
  readyState = 4
  ended = false
  seeking = false
  buffered = { length: 0 }
  loads = 0
  source = ''
  constructor() {
    super()
    FakeVideo.made.push(this)
  }
  set src(url) {
    this.source = url
    const kind = url.split('/').pop()
    setTimeout(() => {
      if (this.source !== url) return
      if (kind === 'broken') return this.dispatchEvent(new Event('error'))
      if (kind === 'hang') return
      // The engine reads the file but shows no picture (HEVC it cannot decode).
      if (kind === 'nopicture') return this.dispatchEvent(new Event('loadedmetadata'))
      ;[this.videoWidth, this.videoHeight] = kind === 'wide' ? [320, 180] : [180, 320]
      this.dispatchEvent(new Event('loadedmetadata'))
      this.dispatchEvent(new Event('loadeddata'))
    }, 50)
  }
  get src() {
    return this.source
  }
  removeAttribute() {
    this.source = ''
  }
  // Like the engine's, a load pauses without a "pause" event.
  load() {
    this.loads += 1
    this.paused = true
  }
  async play() {
    if (FakeVideo.refuseSound && !this.muted) throw Object.assign(new Error('refused'), { name: 'NotAllowedError' })
    this.paused = false
    this.dispatchEvent(new Event('play'))
  }
  pause() {
    if (this.paused) return
    this.paused = true
    this.dispatchEvent(new Event('pause'))
  }
}

// Serves the clips named in `script` in order, then "ok" ones; each answer after 10 ms.
function feedWith(script = [], options = {}) {
  const queue = [...script]
  let served = 0
  const repository = {
    fetchNext: vi.fn(async (index) => {
      await new Promise((resolve) => setTimeout(resolve, 10))
      served += 1
      return starShowItem({ id: options.sameVideo ? 7 : served, videoUrl: `https://v.test/${served}/${queue.shift() ?? 'ok'}` }, index)
    }),
    favorite: vi.fn(async () => {}),
    unfavorite: vi.fn(async () => {}),
  }
  const sound = options.sound ?? reactive({ muted: false, volume: 1 })
  const feed = createStarShowFeed({
    repository,
    decidePlayback: async (url) => (url.endsWith('hevc') ? 'software' : 'native'),
    createVideo: () => new FakeVideo(),
    detectCodec: async () => options.codec ?? 'avc',
    requestFrame: (fn) => setTimeout(fn, 16),
    cancelFrame: (handle) => clearTimeout(handle),
    now: () => Date.now(),
    sound,
  })
  return { feed, repository, sound, state: feed.state }
}

const liveVideos = () => FakeVideo.made.filter((video) => video.source)
const currentId = (state) => state.items[state.index]?.id

describe('star show feed', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    FakeVideo.made = []
    FakeVideo.refuseSound = false
  })
  afterEach(() => vi.useRealTimers())

  it('starts with three items, plays the first and preloads the second', async () => {
    const { feed, state, repository } = feedWith()
    feed.setActive(true)
    await vi.advanceTimersByTimeAsync(500)
    expect(state.items).toHaveLength(3)
    expect(repository.fetchNext.mock.calls.map(([index]) => index)).toEqual([0, 1, 2])
    expect(state.playingId).toBe(state.items[0].id)
    expect(state.preparedCount).toBe(1)
    await vi.advanceTimersByTimeAsync(1300)
    expect(state.players[state.items[1].id]).toMatchObject({ ready: true })
    expect(state.hint).toBe(true)
  })

  it('keeps at most three prepared players through ten moves, always the neighbours of the current item', async () => {
    const { feed, state } = feedWith()
    feed.setActive(true)
    await vi.advanceTimersByTimeAsync(2000)
    for (let move = 0; move < 10; move++) {
      expect(feed.navigate(1)).toBe(true)
      await vi.advanceTimersByTimeAsync(1500)
      expect(state.preparedCount).toBeLessThanOrEqual(3)
      expect(liveVideos().length).toBeLessThanOrEqual(3)
      const kept = Object.keys(state.players).map((id) => state.items.findIndex((item) => item.id === id))
      for (const at of kept) expect(Math.abs(at - state.index)).toBeLessThanOrEqual(1)
      expect(state.playingId).toBe(currentId(state))
    }
    expect(state.index).toBe(10)
    expect(state.hint).toBe(false)
  })

  it('drops a clip that fails or never loads and plays the one after it', async () => {
    const { feed, state } = feedWith(['ok', 'ok', 'broken', 'hang'])
    feed.setActive(true)
    await vi.advanceTimersByTimeAsync(300)
    const failing = state.items.slice(1, 3).map((item) => item.id)
    // The preload of the broken clip fails at once; the hanging one runs out of its 2 s.
    feed.navigate(1)
    await vi.advanceTimersByTimeAsync(6000)
    expect(state.items.map((item) => item.id)).not.toContain(failing[1])
    expect(state.playingId).toBe(currentId(state))
    feed.navigate(1)
    await vi.advanceTimersByTimeAsync(6000)
    expect(state.items.some((item) => item.url.endsWith('hang'))).toBe(false)
    expect(state.playingId).toBe(currentId(state))
  })

  it('plays the clip that slides in when a move lands on a preload that then fails', async () => {
    const { feed, state } = feedWith(['ok', 'hang'])
    feed.setActive(true)
    // The hanging clip's preload starts 1.2 s after play and runs out 2 s later; the move
    // lands on it in between, so the failure removes the item the selection waits for.
    await vi.advanceTimersByTimeAsync(2000)
    const hanging = state.items[1].id
    expect(state.players[hanging]).toMatchObject({ ready: false })
    feed.navigate(1)
    await vi.advanceTimersByTimeAsync(4000)
    expect(state.items.map((item) => item.id)).not.toContain(hanging)
    expect(state.index).toBe(1)
    expect(state.playingId).toBe(currentId(state))
  })

  // The engine halts the first clip with its data there; the watch reloads it, and the
  // user either stays or moves on before its metadata is read again.
  it.each([
    ['plays on where it stood when the user stays', 0, false],
    ['stays paused when the user has moved on', 1, true],
  ])('a clip reloaded after a stall %s', async (_, moves, pausedAfter) => {
    const { feed, state } = feedWith()
    feed.setActive(true)
    await vi.advanceTimersByTimeAsync(2000)
    const first = feed.mediaOf(state.items[0].id)
    expect(first.paused).toBe(false)
    Object.assign(first, { readyState: 1, currentTime: 0.1, buffered: { length: 1, start: () => 0, end: () => 2 } })
    first.dispatchEvent(new Event('waiting'))
    await vi.advanceTimersByTimeAsync(2500)
    expect(first.loads).toBe(1)
    if (moves) feed.navigate(1)
    await vi.advanceTimersByTimeAsync(100)
    first.currentTime = 0
    first.dispatchEvent(new Event('loadedmetadata'))
    await vi.advanceTimersByTimeAsync(100)
    expect(first.currentTime).toBe(0.1)
    expect(first.paused).toBe(pausedAfter)
    expect(state.playingId).toBe(currentId(state))
  })

  it('gives the same video served again after a removal an id of its own', async () => {
    const { feed, state } = feedWith(['ok', 'broken'], { sameVideo: true })
    feed.setActive(true)
    await vi.advanceTimersByTimeAsync(3000)
    feed.navigate(1)
    await vi.advanceTimersByTimeAsync(3000)
    const ids = state.items.map((item) => item.id)
    expect(ids.length).toBeGreaterThanOrEqual(4)
    expect(new Set(ids).size).toBe(ids.length)
  })

  it('drops answers of an earlier generation after a refresh', async () => {
    const { feed, state, repository } = feedWith()
    feed.setActive(true)
    await vi.advanceTimersByTimeAsync(5) // the first fetch is under way
    const refreshed = feed.refresh()
    await vi.advanceTimersByTimeAsync(1000)
    expect(await refreshed).toBe(true)
    expect(state.items.map((item) => item.url.split('/')[3])).toEqual(['2', '3', '4'])
    expect(repository.fetchNext).toHaveBeenCalledTimes(4)
    expect(state.index).toBe(0)
    expect(state.playingId).toBe(state.items[0].id)
    feed.destroy()
    await vi.advanceTimersByTimeAsync(2000)
    expect(liveVideos()).toHaveLength(0)
    expect(state.preparedCount).toBe(0)
  })

  it('mutes the whole run when playback with sound is refused', async () => {
    FakeVideo.refuseSound = true
    const sound = reactive({ muted: false, volume: 1 })
    const first = feedWith([], { sound })
    first.feed.setActive(true)
    await vi.advanceTimersByTimeAsync(300)
    expect(sound.muted).toBe(true)
    expect(first.state.playingId).toBe(first.state.items[0].id)
    first.feed.destroy()
    const again = feedWith([], { sound })
    again.feed.setActive(true)
    await vi.advanceTimersByTimeAsync(300)
    expect(liveVideos().every((video) => video.muted)).toBe(true)
  })

  it.each([
    ['volume 0 mutes', 0, { muted: true, volume: 0 }],
    ['not a number is full volume', 'x', { muted: false, volume: 1 }],
    ['clamped', 3, { muted: false, volume: 1 }],
    ['half', 0.5, { muted: false, volume: 0.5 }],
  ])('sound: %s', (_, value, expected) => {
    const { feed, sound } = feedWith()
    feed.setVolume(value)
    expect({ ...sound }).toEqual(expected)
  })

  it('unmutes to full volume from volume 0', () => {
    const { feed, sound } = feedWith()
    feed.setVolume(0)
    feed.toggleMute()
    expect({ ...sound }).toEqual({ muted: false, volume: 1 })
  })

  it('favorites at once and flips back on failure; a double press only favorites', async () => {
    const { feed, repository } = feedWith()
    const item = reactive(starShowItem({ id: 9, videoUrl: 'https://v.test/ok' }, 0))
    repository.favorite.mockRejectedValueOnce(new Error('收藏太频繁'))
    const pending = feed.toggleFavorite(item)
    expect(item.favorited).toBe(true)
    await pending
    expect(item.favorited).toBe(false)
    await feed.favoriteByDoublePress(item)
    await feed.favoriteByDoublePress(item)
    expect(item.favorited).toBe(true)
    expect(repository.favorite).toHaveBeenCalledTimes(2)
    expect(repository.unfavorite).not.toHaveBeenCalled()
  })

  it.each([
    ['HEVC goes to the software player with its longer limit', 'hevc', { software: true, ready: false }],
    ['another codec is ready anyway', 'avc', { software: false, ready: true }],
  ])('a file that shows no picture after a late decision: %s', async (_, codec, expected) => {
    const { feed, state } = feedWith(['nopicture'], { codec })
    feed.setActive(true)
    await vi.advanceTimersByTimeAsync(100)
    const first = state.items[0]
    expect(state.players[first.id]).toMatchObject(expected)
    if (codec !== 'hevc') return
    expect(liveVideos()).toHaveLength(0)
    // Past the native limit, within the software one, it is still being prepared.
    await vi.advanceTimersByTimeAsync(5000)
    expect(state.players[first.id]).toMatchObject({ software: true })
    feed.softwareReady(first.id, new FakeVideo(), { width: 180, height: 320 })
    await vi.advanceTimersByTimeAsync(20)
    expect(state.players[first.id]).toMatchObject({ ready: true, landscape: false })
  })

  it('prepares an HEVC clip the engine cannot play only as the current item, in the software player', async () => {
    const { feed, state } = feedWith(['ok', 'hevc'])
    feed.setActive(true)
    await vi.advanceTimersByTimeAsync(2000)
    const hevc = state.items[1]
    expect(state.players[hevc.id]).toBeUndefined()
    feed.navigate(1)
    await vi.advanceTimersByTimeAsync(20)
    expect(state.players[hevc.id]).toMatchObject({ software: true, ready: false })
    const media = new FakeVideo()
    feed.softwareReady(hevc.id, media, { width: 320, height: 180 })
    await vi.advanceTimersByTimeAsync(20)
    expect(state.players[hevc.id]).toMatchObject({ software: true, ready: true, landscape: true })
    expect(media.paused).toBe(false)
  })
})
