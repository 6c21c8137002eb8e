// A picked video read in a muted inline element: its duration and a JPEG of an early
// frame as "cover.jpg". Gives up after 8 s or on an error (duration 0, no cover).
const PROBE_LIMIT_MS = 8000
const QUALITY = 0.88

export function probeVideo(url) {
  return new Promise((resolve) => {
    const video = document.createElement('video')
    video.muted = true
    video.playsInline = true
    video.preload = 'auto'
    let duration = 0
    const timer = setTimeout(() => finish({ duration: 0, cover: null }), PROBE_LIMIT_MS)
    function finish(result) {
      clearTimeout(timer)
      video.removeAttribute('src')
      video.load()
      resolve(result)
    }
    video.addEventListener('error', () => finish({ duration: 0, cover: null }))
    video.addEventListener('loadedmetadata', () => {
      duration = Number.isFinite(video.duration) ? video.duration : 0
      video.currentTime = Number.isFinite(video.duration) ? Math.min(0.1, video.duration / 2) : 0.1
    })
    video.addEventListener('seeked', () => {
      const canvas = document.createElement('canvas')
      canvas.width = video.videoWidth
      canvas.height = video.videoHeight
      try {
        if (!canvas.width || !canvas.height) throw new Error('no frame')
        canvas.getContext('2d').drawImage(video, 0, 0)
        canvas.toBlob((blob) => finish({ duration, cover: blob ? new File([blob], 'cover.jpg', { type: 'image/jpeg' }) : null }), 'image/jpeg', QUALITY)
      } catch {
        finish({ duration, cover: null })
      }
    })
    video.src = url
  })
}

// The software capture's frame as a cover file, else null.
export async function capturedCover(url, capture) {
  const frame = await capture(url)
  if (!frame?.url) return null
  const blob = await (await fetch(frame.url)).blob()
  return new File([blob], 'cover.jpg', { type: 'image/jpeg' })
}
