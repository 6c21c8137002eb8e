// First-frame captures run one at a time; an aborted one is dropped while it waits for its
// turn, and one aborted while loading lets its video go and is not tried again.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { captureFirstFrame } from '../frameCapture.js'

// Video elements that never load on their own: the test fires their events.
class FakeVideo extends EventTarget {
  source = ''
  loads = 0
  set src(url) {
    this.source = url
    FakeVideo.loading.push(this)
  }
  removeAttribute() {
    this.source = ''
  }
  load() {
    this.loads += 1
  }
  static loading = []
}

describe('captureFirstFrame', () => {
  beforeEach(() => {
    FakeVideo.loading = []
    const create = document.createElement.bind(document)
    vi.spyOn(document, 'createElement').mockImplementation((tag) => (tag === 'video' ? new FakeVideo() : create(tag)))
  })
  afterEach(() => vi.restoreAllMocks())

  const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

  it('drops an aborted capture still waiting for its turn', async () => {
    const waiting = new AbortController()
    const first = captureFirstFrame('https://v.test/a.mp4')
    const second = captureFirstFrame('https://v.test/b.mp4', { signal: waiting.signal })
    await settle()
    waiting.abort()
    // The first fails both ways (with and without CORS); the second never loads.
    FakeVideo.loading.at(-1).dispatchEvent(new Event('error'))
    await settle()
    FakeVideo.loading.at(-1).dispatchEvent(new Event('error'))
    expect(await first).toBeNull()
    expect(await second).toBeNull()
    expect(FakeVideo.loading.map((video) => video.loads)).toEqual([1, 1])
    expect(document.createElement.mock.calls.filter(([tag]) => tag === 'video')).toHaveLength(2)
  })

  it('lets the video go when aborted while loading, without a second try', async () => {
    const capture = new AbortController()
    const frame = captureFirstFrame('https://v.test/c.mp4', { signal: capture.signal })
    await settle()
    const [video] = FakeVideo.loading
    expect(video.source).toBe('https://v.test/c.mp4')
    capture.abort()
    expect(await frame).toBeNull()
    expect([video.source, video.loads, FakeVideo.loading.length]).toEqual(['', 1, 1])
  })
})
