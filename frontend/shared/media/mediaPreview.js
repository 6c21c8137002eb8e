// The window's one picture and video preview, and the overlays that may draw it: only
// the first of the mounted hosts shows it, so it is drawn once however many sections
// keep an overlay.
import { shallowRef } from 'vue'
import { text } from '../../session/readers.js'
import { shownFileName } from '../format/fileNames.js'

export function createMediaPreview() {
  const preview = shallowRef(null)
  const hosts = shallowRef([])

  const clampIndex = (index, length) => Math.min(Math.max(0, Math.trunc(Number(index) || 0)), Math.max(0, length - 1))

  function openImageGallery({ items, index = 0 } = {}) {
    const gallery = (Array.isArray(items) ? items : [])
      .map((item) => ({ src: text(item?.src), title: shownFileName(text(item?.title)) }))
      .filter((item) => item.src)
    if (!gallery.length) return
    const at = clampIndex(index, gallery.length)
    preview.value = { kind: 'image', src: gallery[at].src, poster: '', title: gallery[at].title, gallery, index: at }
  }

  return {
    preview,
    hosts,
    openImagePreview: ({ src, title } = {}) => openImageGallery({ items: [{ src, title }], index: 0 }),
    openImageGallery,
    stepImageGallery(step) {
      const current = preview.value
      if (current?.kind !== 'image' || current.gallery.length < 2) return
      const length = current.gallery.length
      const index = (((current.index + (step < 0 ? -1 : 1)) % length) + length) % length
      preview.value = { ...current, ...current.gallery[index], index }
    },
    openVideoPreview({ src, poster, title } = {}) {
      if (!text(src)) return
      preview.value = { kind: 'video', src: text(src), poster: text(poster), title: shownFileName(text(title)) }
    },
    closeMediaPreview() {
      preview.value = null
    },
    // A host enters at the end when created or shown again, and leaves when hidden or gone.
    enterHost(host) {
      hosts.value = [...hosts.value.filter((other) => other !== host), host]
    },
    leaveHost(host) {
      hosts.value = hosts.value.filter((other) => other !== host)
    },
    isShowingHost: (host) => hosts.value[0] === host,
  }
}

export const mediaPreview = createMediaPreview()
