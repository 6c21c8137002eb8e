// First frames of videos without a usable snapshot: captured one at a time, kept as JPEG
// object URLs (60, least recently used out; each released when it leaves).
const CACHE_LIMIT = 60
const LONG_SIDE = 520
const QUALITY = 0.82
const TIMEOUT_MS = 10000

export function createFrameCache({ limit = CACHE_LIMIT, release = (url) => URL.revokeObjectURL(url) } = {}) {
  const frames = new Map()
  return {
    get(key) {
      const frame = frames.get(key)
      if (!frame) return null
      frames.delete(key)
      frames.set(key, frame)
      return frame
    },
    set(key, frame) {
      const old = frames.get(key)
      if (old && old.url !== frame.url) release(old.url)
      frames.delete(key)
      frames.set(key, frame)
      while (frames.size > limit) {
        const [oldest, entry] = frames.entries().next().value
        frames.delete(oldest)
        release(entry.url)
      }
    },
    get size() {
      return frames.size
    },
  }
}

export const frameCache = createFrameCache()
let queue = Promise.resolve()

const isLocal = (url) => /^blob:/i.test(url)

const aborted = () => Object.assign(new Error('frame capture aborted'), { name: 'AbortError' })

function grab(src, { anonymous, signal }) {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(aborted())
    const video = document.createElement('video')
    video.muted = true
    video.playsInline = true
    video.preload = isLocal(src) ? 'auto' : 'metadata'
    if (anonymous) video.crossOrigin = 'anonymous'
    const timer = setTimeout(() => finish(new Error('frame capture timed out')), TIMEOUT_MS)
    const onAbort = () => finish(aborted())
    signal?.addEventListener('abort', onAbort)
    function finish(error, frame) {
      clearTimeout(timer)
      signal?.removeEventListener('abort', onAbort)
      video.removeAttribute('src')
      video.load()
      if (error) reject(error)
      else resolve(frame)
    }
    video.addEventListener('error', () => finish(new Error('video failed to load')))
    video.addEventListener('loadedmetadata', () => {
      if (!video.videoWidth || !video.videoHeight) return finish(new Error('undecodable'))
      video.currentTime = 0.001
    })
    video.addEventListener('seeked', () => {
      const scale = Math.min(1, LONG_SIDE / Math.max(video.videoWidth, video.videoHeight))
      const canvas = document.createElement('canvas')
      canvas.width = Math.round(video.videoWidth * scale)
      canvas.height = Math.round(video.videoHeight * scale)
      try {
        canvas.getContext('2d').drawImage(video, 0, 0, canvas.width, canvas.height)
        canvas.toBlob(
          (blob) => (blob ? finish(null, { url: URL.createObjectURL(blob), width: canvas.width, height: canvas.height }) : finish(new Error('no frame'))),
          'image/jpeg',
          QUALITY,
        )
      } catch (error) {
        finish(error)
      }
    })
    video.src = src
  })
}

// The cached or newly captured first frame of `src`; null when none can be taken or
// `signal` aborted it (waiting for its turn, or while loading: the video is let go).
export function captureFirstFrame(src, { signal } = {}) {
  const cached = frameCache.get(src)
  if (cached) return Promise.resolve(cached)
  const run = queue.then(async () => {
    const again = frameCache.get(src)
    if (again) return again
    if (signal?.aborted) return null
    let frame
    try {
      frame = await grab(src, { anonymous: !isLocal(src), signal })
    } catch {
      if (isLocal(src) || signal?.aborted) return null
      frame = await grab(src, { anonymous: false, signal }).catch(() => null)
    }
    if (frame) frameCache.set(src, frame)
    return frame
  })
  queue = run.catch(() => null)
  return run
}
