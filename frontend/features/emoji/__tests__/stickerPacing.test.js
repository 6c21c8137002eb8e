// @vitest-environment node
// The pace of a pack's stickers: the reveal's slices, the cache look-ups in batches with
// downloads two at a time, and a cancel that asks nothing more for the pack left behind.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createStickerResolver, createStickerReveal } from '../stickerPacing.js'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

const flush = () => vi.advanceTimersByTimeAsync(0)

// A file cache whose disk holds `cached` asset ids; downloads wait until `finishDownloads`.
function fakeCache(cached = new Set()) {
  const looked = []
  const downloading = []
  let running = 0
  let maxRunning = 0
  return {
    looked,
    downloading,
    get maxRunning() {
      return maxRunning
    },
    isSupported: () => true,
    resolveStickerAsset: vi.fn(async (request) => {
      looked.push(request.assetId)
      expect(request).toMatchObject({ preferPreview: true, prefetch: false, skipRemoteMetaLookup: true })
      return cached.has(request.assetId) ? `blob:${request.assetId}` : request.remoteUrl
    }),
    prefetchStickerAsset: vi.fn(
      (request) =>
        new Promise((resolve) => {
          running++
          maxRunning = Math.max(maxRunning, running)
          downloading.push({
            id: request.assetId,
            finish: () => {
              running--
              resolve(`blob:${request.assetId}`)
            },
          })
        }),
    ),
  }
}

const items = (n, from = 1) =>
  Array.from({ length: n }, (_, i) => ({ key: `p:${i + from}`, request: { assetId: String(i + from), remoteUrl: `http://x/${i + from}.png` } }))

describe('sticker reveal', () => {
  it.each([
    [400, [18, 36, 54], 400, 22 * 48],
    [18, [18], 18, 0],
    [20, [18, 20], 20, 48],
    [0, [0], 0, 0],
  ])('reveals %i stickers 18 at first, then 18 every 48 ms', async (total, firstCounts, last, lastAtMs) => {
    const counts = []
    const reveal = createStickerReveal({ onCount: (n) => counts.push(n), now: () => Date.now() })
    reveal.start(total)
    await vi.advanceTimersByTimeAsync(48 * (firstCounts.length - 1))
    expect(counts).toEqual(firstCounts)
    await vi.advanceTimersByTimeAsync(Math.max(0, lastAtMs - 48 * (firstCounts.length - 1)))
    expect(counts.at(-1)).toBe(last)
    const settled = counts.length
    await vi.advanceTimersByTimeAsync(1000)
    expect(counts).toHaveLength(settled)
  })

  it('catches up on the clock when its timer comes late', async () => {
    const counts = []
    // Every timer fires 100 ms after it was asked for 48.
    const late = (fn) => setTimeout(fn, 100)
    createStickerReveal({ onCount: (n) => counts.push(n), now: () => Date.now(), schedule: late }).start(400)
    await vi.advanceTimersByTimeAsync(300)
    // At 100, 200 and 300 ms: 18 + 18 per 48 ms elapsed.
    expect(counts).toEqual([18, 54, 90, 126])
  })

  it('stops where it is', async () => {
    const counts = []
    const reveal = createStickerReveal({ onCount: (n) => counts.push(n), now: () => Date.now() })
    reveal.start(100)
    await vi.advanceTimersByTimeAsync(48)
    reveal.stop()
    await vi.advanceTimersByTimeAsync(1000)
    expect(counts).toEqual([18, 36])
  })
})

describe('sticker resolver', () => {
  it('looks up six at a time, 48 ms apart, and downloads what the disk lacks two at a time', async () => {
    const cache = fakeCache(new Set(['1', '3', '7']))
    const found = {}
    const resolver = createStickerResolver({ fileCache: cache, onAddress: (key, address) => (found[key] = address) })
    await resolver.run(items(14))
    // The first batch is applied when run answers.
    expect(cache.looked).toEqual(['1', '2', '3', '4', '5', '6'])
    expect(found).toEqual({ 'p:1': 'blob:1', 'p:3': 'blob:3' })
    await vi.advanceTimersByTimeAsync(47)
    expect(cache.looked).toHaveLength(6)
    await vi.advanceTimersByTimeAsync(1)
    expect(cache.looked).toHaveLength(12)
    await vi.advanceTimersByTimeAsync(48)
    expect(cache.looked).toHaveLength(14)
    expect(found['p:7']).toBe('blob:7')
    // Downloads: never more than two at once, each address applied as it lands.
    expect(cache.downloading.map((entry) => entry.id)).toEqual(['2', '4'])
    while (cache.downloading.some((entry) => !entry.done)) {
      const next = cache.downloading.find((entry) => !entry.done)
      next.done = true
      next.finish()
      await flush()
    }
    expect(cache.maxRunning).toBe(2)
    expect(cache.downloading.map((entry) => entry.id)).toEqual(['2', '4', '5', '6', '8', '9', '10', '11', '12', '13', '14'])
    expect(Object.keys(found)).toHaveLength(14)
  })

  it('asks nothing more for a pack once cancelled, and drops the answers still coming', async () => {
    const cache = fakeCache()
    const found = {}
    const resolver = createStickerResolver({ fileCache: cache, onAddress: (key, address) => (found[key] = address) })
    await resolver.run(items(30))
    expect(cache.downloading.map((entry) => entry.id)).toEqual(['1', '2'])
    resolver.cancel()
    cache.downloading[0].finish()
    cache.downloading[1].finish()
    await vi.advanceTimersByTimeAsync(2000)
    expect(cache.looked).toHaveLength(6)
    expect(cache.prefetchStickerAsset).toHaveBeenCalledTimes(2)
    expect(found).toEqual({})
    // A new pack starts afresh.
    await resolver.run(items(3, 100))
    expect(cache.looked.slice(6)).toEqual(['100', '101', '102'])
  })

  it('does nothing where the cache is unsupported', async () => {
    const cache = { ...fakeCache(), isSupported: () => false }
    await createStickerResolver({ fileCache: cache, onAddress: () => {} }).run(items(5))
    expect(cache.resolveStickerAsset).not.toHaveBeenCalled()
  })
})
