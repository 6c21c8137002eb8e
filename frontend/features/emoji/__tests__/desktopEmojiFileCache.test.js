// @vitest-environment node
// The desktop emoji file cache over a scripted shell: cache keys, the download limiter,
// shared work, the fallbacks to the remote address and the clearing calls.
import { describe, expect, it } from 'vitest'
import { createDesktopEmojiFileCache, createDownloadLimiter, describeRequest, emojiCacheKey, mimeOfPath } from '../desktopEmojiFileCache.js'

function deferred() {
  let resolve, reject
  const promise = new Promise((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}
const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

function setup({ supported = true, disk = {}, asset = null } = {}) {
  const pending = [] // running cache_emoji_asset calls, oldest first
  const calls = { resolve: [], cache: [], reads: [], revoked: [], fetchAsset: 0 }
  let made = 0
  const shell = {
    resolve: async (args) => (calls.resolve.push(args), disk[args.assetId] ?? null),
    cache: (args) => {
      calls.cache.push(args)
      const call = deferred()
      pending.push({ args, ...call })
      return call.promise
    },
    stats: async (userId) => ({ rootDir: `/cache/${userId}`, totalBytes: 10240, assetCount: 3, packCount: 1 }),
    clear: async (userId) => ({ rootDir: `/cache/${userId}`, totalBytes: 0, assetCount: 0, packCount: 0 }),
  }
  const cache = createDesktopEmojiFileCache({
    isSupported: () => supported,
    shell,
    readBytes: async (path) => {
      calls.reads.push(path)
      if (path.includes('broken')) throw new Error('denied')
      return new Uint8Array([1, 2, 3])
    },
    repository: {
      fetchAsset: async () => {
        calls.fetchAsset++
        if (!asset) throw new Error('gone')
        return asset
      },
    },
    userScope: () => 'u7',
    urls: { createObjectURL: (blob) => `blob:${++made}:${blob.type}`, revokeObjectURL: (url) => calls.revoked.push(url) },
    log: () => {},
  })
  return { cache, calls, pending }
}

const sticker = (assetId, extra = {}) => ({
  assetId,
  packId: 'p1',
  remoteUrl: `http://127.0.0.1/${assetId}.png`,
  hash: `h-${assetId}`,
  assetType: 'png',
  ...extra,
})

describe('cache keys and descriptions', () => {
  it.each([
    [['p1', 'a1', true], 'p1::a1::preview'],
    [[' ', ' a1 ', false], '__default__::a1::original'],
  ])('key of %j', (args, key) => expect(emojiCacheKey(...args)).toBe(key))

  it.each([
    ['x/a.WEBP', 'image/webp'],
    ['a.jpeg', 'image/jpeg'],
    ['a.svg', 'image/svg+xml'],
    ['a.bin', 'application/octet-stream'],
    ['noext', 'application/octet-stream'],
  ])('type of %s', (path, type) => expect(mimeOfPath(path)).toBe(type))

  it('describes a request', () => {
    expect(describeRequest({ debugLabel: '', packId: '', assetId: '', remoteUrl: '' })).toBe('表情资源 packId=__default__ assetId=__empty__')
    expect(describeRequest({ debugLabel: '气泡', packId: 'p', assetId: 'a', remoteUrl: 'u' })).toBe('气泡 packId=p assetId=a url=u')
  })
})

describe('download limiter', () => {
  it('runs at most two at once, oldest waiting first, after failures too', async () => {
    const limiter = createDownloadLimiter(2)
    const jobs = [deferred(), deferred(), deferred(), deferred()]
    const started = []
    const results = jobs.map((job, i) => limiter.run(() => (started.push(i), job.promise)).catch((e) => e.message))
    await flush()
    expect(started).toEqual([0, 1])
    jobs[1].reject(new Error('x'))
    await flush()
    expect(started).toEqual([0, 1, 2])
    expect(limiter.running).toBe(2)
    jobs[0].resolve('a')
    jobs[2].resolve('c')
    await flush()
    jobs[3].resolve('d')
    expect(await Promise.all(results)).toEqual(['a', 'x', 'c', 'd'])
    expect(limiter.running).toBe(0)
  })
})

describe('desktop emoji file cache', () => {
  it('downloads one file per key, hash and address, two at a time', async () => {
    const { cache, calls, pending } = setup()
    const first = [cache.prefetchStickerAsset(sticker('a1')), cache.prefetchStickerAsset(sticker('a1'))]
    const others = [
      cache.prefetchStickerAsset(sticker('a2')),
      cache.prefetchStickerAsset(sticker('a3')),
      cache.prefetchStickerAsset(sticker('a1', { hash: 'h-new' })),
    ]
    await flush()
    expect(calls.cache.map((args) => args.assetId)).toEqual(['a1', 'a2'])
    expect(calls.cache[0]).toEqual({ userId: 'u7', packId: 'p1', assetId: 'a1', remoteUrl: 'http://127.0.0.1/a1.png', hash: 'h-a1', assetType: 'png' })
    pending[0].resolve({ filePath: '/c/a1.png', previewFilePath: null })
    const [one, two] = await Promise.all(first)
    expect(one).toBe('blob:1:image/png')
    expect(two).toBe(one)
    await flush()
    expect(calls.cache.map((args) => args.assetId)).toEqual(['a1', 'a2', 'a3'])
    pending[1].resolve({ filePath: '/c/a2.png' })
    pending[2].reject(new Error('offline'))
    await flush()
    // The same asset under a changed hash is a download of its own.
    expect(calls.cache.map((args) => args.hash)).toEqual(['h-a1', 'h-a2', 'h-a3', 'h-new'])
    pending[3].resolve({ filePath: '/c/a1-new.png' })
    expect(await Promise.all(others)).toEqual(['blob:2:image/png', 'http://127.0.0.1/a3.png', 'blob:3:image/png'])
  })

  it('serves a disk hit (the preview when wanted) and shares running look-ups', async () => {
    const { cache, calls } = setup({ disk: { a1: { filePath: '/c/a1.gif', previewFilePath: '/c/a1.webp' } } })
    const [a, b] = await Promise.all([
      cache.resolveStickerAsset(sticker('a1', { preferPreview: true })),
      cache.resolveStickerAsset(sticker('a1', { preferPreview: true })),
    ])
    expect(a).toBe('blob:1:image/webp')
    expect(b).toBe(a)
    expect(calls.resolve).toEqual([{ userId: 'u7', packId: 'p1', assetId: 'a1' }])
    expect(await cache.resolveStickerAsset(sticker('a1'))).toBe('blob:2:image/gif')
    expect(calls.cache).toHaveLength(0)
  })

  it('completes a miss from the asset record, returns the remote address and downloads behind it', async () => {
    const { cache, calls, pending } = setup({ asset: { url: 'http://127.0.0.1/meta.png', fileHash: 'hm', assetType: 'png' } })
    expect(await cache.resolveStickerAsset({ assetId: 'a9', packId: '' })).toBe('http://127.0.0.1/meta.png')
    await flush()
    expect(calls.cache).toEqual([{ userId: 'u7', packId: null, assetId: 'a9', remoteUrl: 'http://127.0.0.1/meta.png', hash: 'hm', assetType: 'png' }])
    pending[0].resolve({ filePath: '/c/a9.png' })
    await flush()
    expect(await cache.resolveStickerAsset({ assetId: 'a9' })).toBe('blob:1:image/png')
    expect(calls.fetchAsset).toBe(1)
  })

  it.each([
    ['blank asset id', { assetId: ' ', remoteUrl: ' http://127.0.0.1/x.png ' }, 'http://127.0.0.1/x.png'],
    ['no address anywhere', { assetId: 'a1' }, ''],
    ['no prefetch', sticker('a1', { prefetch: false }), 'http://127.0.0.1/a1.png'],
  ])('%s', async (label, request, expected) => {
    const { cache, calls } = setup()
    expect(await cache.resolveStickerAsset(request)).toBe(expected)
    await flush()
    expect(calls.cache).toHaveLength(0)
  })

  it('falls back to the remote address when an awaited download or its file read fails', async () => {
    const { cache, pending } = setup()
    const failed = cache.resolveStickerAsset(sticker('a1', { awaitDownload: true }))
    await flush()
    pending[0].reject(new Error('HTTP 404'))
    expect(await failed).toBe('http://127.0.0.1/a1.png')
    const unreadable = cache.resolveStickerAsset(sticker('a2', { awaitDownload: true }))
    await flush()
    pending[1].resolve({ filePath: '/c/broken.png' })
    expect(await unreadable).toBe('http://127.0.0.1/a2.png')
  })

  it('works without the shell when unsupported', async () => {
    const { cache, calls } = setup({ supported: false })
    expect(await cache.resolveStickerAsset(sticker('a1', { awaitDownload: true }))).toBe('http://127.0.0.1/a1.png')
    expect(await cache.getEmojiCacheStats()).toEqual({ rootDir: '', totalBytes: 0, assetCount: 0, packCount: 0, supported: false })
    expect((await cache.clearEmojiCache()).supported).toBe(false)
    expect(calls.resolve).toHaveLength(0)
  })

  it('drops queued downloads on a memory clear; their callers get the remote address', async () => {
    const { cache, pending, calls } = setup()
    const results = ['a1', 'a2', 'a3'].map((id) => cache.resolveStickerAsset(sticker(id, { awaitDownload: true })))
    await flush()
    cache.clearMemoryCache()
    pending[0].resolve({ filePath: '/c/a1.png' })
    pending[1].resolve({ filePath: '/c/a2.png' })
    expect(await Promise.all(results)).toEqual(['blob:1:image/png', 'blob:2:image/png', 'http://127.0.0.1/a3.png'])
    expect(calls.cache).toHaveLength(2)
  })

  it('reports the statistics and clears the files, revoking every address', async () => {
    const { cache, calls } = setup({ disk: { a1: { filePath: '/c/a1.png' } } })
    await cache.resolveStickerAsset(sticker('a1'))
    expect(await cache.getEmojiCacheStats()).toEqual({ rootDir: '/cache/u7', totalBytes: 10240, assetCount: 3, packCount: 1, supported: true })
    expect(await cache.clearEmojiCache()).toMatchObject({ totalBytes: 0, supported: true })
    expect(calls.revoked).toEqual(['blob:1:image/png'])
    await cache.resolveStickerAsset(sticker('a1'))
    expect(calls.resolve).toHaveLength(2)
  })
})
