// Stickers from disk: a sticker's remote address becomes a local image through the
// shell's emoji cache, so one seen once is shown from disk afterwards. Look-ups never
// fail: they give "" or the remote address. Equal requests share one promise; at most
// two downloads run at once.
import { readFile } from '../../app/bridge/plugins.js'
import { runtimePlatform } from '../../app/platform.js'
import { AppConfig } from '../../app/runtimeConfig.js'
import { cacheEmojiAsset, clearEmojiCache, getEmojiCacheStats, resolveCachedEmojiAsset } from '../../app/shell.js'
import { storage as appStorage } from '../../app/storage.js'
import { text } from '../../api/envelope.js'
import { emojiStoreRepository, emojiUserScope } from './emojiStoreRepository.js'

export const MAX_PARALLEL_DOWNLOADS = 2
export const DEFAULT_PACK_KEY = '__default__'

const MIME_BY_EXTENSION = Object.freeze({
  webp: 'image/webp',
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  svg: 'image/svg+xml',
})

export function mimeOfPath(path) {
  const match = /\.([a-z0-9]+)$/i.exec(text(path))
  return (match && MIME_BY_EXTENSION[match[1].toLowerCase()]) || 'application/octet-stream'
}

export const emojiCacheKey = (packId, assetId, preview) => `${text(packId) || DEFAULT_PACK_KEY}::${text(assetId)}::${preview ? 'preview' : 'original'}`

export const emptyCacheStats = () => ({ rootDir: '', totalBytes: 0, assetCount: 0, packCount: 0, supported: false })

export function normalizeStickerRequest(request = {}) {
  return {
    assetId: text(request.assetId),
    packId: text(request.packId),
    remoteUrl: text(request.remoteUrl),
    hash: text(request.hash),
    assetType: text(request.assetType),
    preferPreview: request.preferPreview === true,
    awaitDownload: request.awaitDownload === true,
    prefetch: request.prefetch !== false,
    skipRemoteMetaLookup: request.skipRemoteMetaLookup === true,
    debugLabel: text(request.debugLabel),
  }
}

export function describeRequest(request) {
  const url = request.remoteUrl ? ` url=${request.remoteUrl}` : ''
  return `${request.debugLabel || '表情资源'} packId=${request.packId || DEFAULT_PACK_KEY} assetId=${request.assetId || '__empty__'}${url}`
}

// The preview when one is wanted and present, else the file.
function chosenPath(answer, preview) {
  if (!answer || typeof answer !== 'object') return ''
  return (preview && text(answer.previewFilePath)) || text(answer.filePath)
}

// First in, first out; a finished task (either way) lets the oldest waiting one start.
export function createDownloadLimiter(max = MAX_PARALLEL_DOWNLOADS) {
  let running = 0
  const queue = []
  function pump() {
    while (running < max && queue.length > 0) {
      const job = queue.shift()
      running++
      Promise.resolve()
        .then(job.task)
        .then(job.resolve, job.reject)
        .finally(() => {
          running--
          pump()
        })
    }
  }
  return {
    run: (task) =>
      new Promise((resolve, reject) => {
        queue.push({ task, resolve, reject })
        pump()
      }),
    // The waiting tasks fail without running; the running ones go on.
    dropQueued(error) {
      for (const job of queue.splice(0)) job.reject(error)
    },
    get running() {
      return running
    },
    get queued() {
      return queue.length
    },
  }
}

const defaultSupport = () => ['windows', 'macos'].includes(runtimePlatform()) && AppConfig.enableDesktopEmojiLocalCache === true

export function createDesktopEmojiFileCache({
  isSupported = defaultSupport,
  shell = { resolve: resolveCachedEmojiAsset, cache: cacheEmojiAsset, stats: getEmojiCacheStats, clear: clearEmojiCache },
  readBytes = readFile,
  repository = emojiStoreRepository,
  userScope = () => emojiUserScope(appStorage),
  urls = globalThis.URL,
  log = (line) => console.info(line),
  maxParallel = MAX_PARALLEL_DOWNLOADS,
} = {}) {
  const addresses = new Map()
  const lookups = new Map()
  const downloads = new Map()
  const limiter = createDownloadLimiter(maxParallel)
  // Raised by the clearing calls, so that work started before them stores nothing.
  let generation = 0

  const note = (stage, detail) => log(`[emoji-cache] ${stage} ${detail}`)

  function remember(key, address, startedIn) {
    if (startedIn !== generation) return address
    const previous = addresses.get(key)
    if (previous && previous !== address) urls.revokeObjectURL(previous)
    addresses.set(key, address)
    return address
  }

  function revokeAll() {
    for (const address of addresses.values()) urls.revokeObjectURL(address)
    addresses.clear()
  }

  async function objectUrlOf(path) {
    const bytes = await readBytes(path)
    return urls.createObjectURL(new Blob([bytes], { type: mimeOfPath(path) }))
  }

  function lookupDisk(packId, assetId, preview) {
    if (!isSupported()) return Promise.resolve('')
    const key = emojiCacheKey(packId, assetId, preview)
    if (addresses.has(key)) {
      note('3本地缓存有效', `memory ${key}`)
      return Promise.resolve(addresses.get(key))
    }
    if (lookups.has(key)) return lookups.get(key)
    const startedIn = generation
    const work = (async () => {
      const answer = await shell.resolve({ userId: userScope(), packId: packId || null, assetId }).catch(() => null)
      const path = chosenPath(answer, preview)
      if (!path) {
        note('3本地缓存无效', `disk ${key}`)
        return ''
      }
      try {
        const address = await objectUrlOf(path)
        note('3本地缓存有效', `disk ${key} path=${path}`)
        return remember(key, address, startedIn)
      } catch (error) {
        note('3本地缓存无效', `disk ${key} reason=${text(error?.message) || 'unknown error'}`)
        return ''
      }
    })().finally(() => lookups.delete(key))
    lookups.set(key, work)
    return work
  }

  function downloadAndCache(request) {
    if (!isSupported() || !request.assetId || !request.remoteUrl) return Promise.resolve(request.remoteUrl)
    const key = emojiCacheKey(request.packId, request.assetId, request.preferPreview)
    if (addresses.has(key)) {
      note('3本地缓存有效', `memory ${key}`)
      return Promise.resolve(addresses.get(key))
    }
    note('4开始加载远程资源', describeRequest(request))
    const shared = `prefetch:${key}::${request.hash}::${request.remoteUrl}`
    if (downloads.has(shared)) return downloads.get(shared)
    const startedIn = generation
    const work = limiter
      .run(() =>
        shell.cache({
          userId: userScope(),
          packId: request.packId || null,
          assetId: request.assetId,
          remoteUrl: request.remoteUrl,
          hash: request.hash || null,
          assetType: request.assetType || null,
        }),
      )
      .then(async (answer) => {
        const path = chosenPath(answer, request.preferPreview)
        if (!path) return request.remoteUrl
        return remember(key, await objectUrlOf(path), startedIn)
      })
      .finally(() => downloads.delete(shared))
    downloads.set(shared, work)
    return work
  }

  // Fills what the request lacks from the store's asset record; a failure leaves it.
  async function completeRequest(request) {
    const complete = request.remoteUrl && request.hash && request.assetType
    if (request.skipRemoteMetaLookup || complete || !request.assetId) return request
    try {
      const asset = await repository.fetchAsset(request.assetId)
      return {
        ...request,
        remoteUrl: request.remoteUrl || asset.url,
        hash: request.hash || asset.fileHash,
        assetType: request.assetType || asset.assetType,
      }
    } catch {
      return request
    }
  }

  return Object.freeze({
    isSupported: () => isSupported(),

    async resolveStickerAsset(input) {
      const request = normalizeStickerRequest(input)
      const supported = isSupported()
      if (supported) note('1检测到表情包资源', describeRequest(request))
      if (!request.assetId) return request.remoteUrl
      if (supported) note('2尝试读取本地缓存', describeRequest(request))
      const local = await lookupDisk(request.packId, request.assetId, request.preferPreview)
      if (local) {
        note('4开始加载本地资源', describeRequest(request))
        return local
      }
      const complete = await completeRequest(request)
      if (!complete.remoteUrl) return ''
      if (complete.awaitDownload && supported) return downloadAndCache(complete).catch(() => complete.remoteUrl)
      if (complete.prefetch && supported) downloadAndCache(complete).catch(() => {})
      return complete.remoteUrl
    },

    async prefetchStickerAsset(input) {
      const complete = await completeRequest(normalizeStickerRequest(input))
      return downloadAndCache(complete).catch(() => complete.remoteUrl)
    },

    async getEmojiCacheStats() {
      if (!isSupported()) return emptyCacheStats()
      return { ...(await shell.stats(userScope())), supported: true }
    },

    async clearEmojiCache() {
      if (!isSupported()) return emptyCacheStats()
      const answer = await shell.clear(userScope())
      generation++
      revokeAll()
      lookups.clear()
      downloads.clear()
      return { ...answer, supported: true }
    },

    clearMemoryCache() {
      revokeAll()
      limiter.dropQueued(new Error('表情下载已取消'))
    },

    // For the tests and the diagnostics: what runs and waits now.
    get pending() {
      return { running: limiter.running, queued: limiter.queued, downloads: downloads.size }
    },
  })
}

export const desktopEmojiFileCache = createDesktopEmojiFileCache()
