// The attachments waiting in the composer: at most nine per send, each checked as the
// chat's attachment rules say, with a local preview address for pictures and videos
// that goes away with the attachment.
import { shallowRef } from 'vue'
import {
  createTrackedObjectUrl,
  isSendableImageFile,
  isVideoMessageFile,
  releaseObjectUrl,
  validatePickedFile,
} from '../../../session/chat/attachments/index.js'

export const MAX_ATTACHMENTS = 9
export const TOO_MANY_ATTACHMENTS = `一次最多发送 ${MAX_ATTACHMENTS} 个附件`
export const NO_ATTACHMENTS_WHILE_EDITING = '编辑模式下暂不支持发送图片、视频或文件'
const UNSENDABLE = '文件无法发送'

export function attachmentKindOf(file) {
  if (isSendableImageFile(file)) return 'image'
  if (isVideoMessageFile(file)) return 'video'
  return 'file'
}

export function formatAttachmentSize(bytes) {
  const size = Math.max(0, Number(bytes) || 0)
  if (size < 1024) return `${size} B`
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`
  return `${(size / 1024 / 1024).toFixed(1)} MB`
}

/**
 * deps (optional): validate(file) throwing the refusal, createUrl(file), releaseUrl(url),
 * now(). `items` is a shallow ref of [{ id, kind, file, previewUrl }].
 */
export function createAttachmentTray({
  validate = validatePickedFile,
  createUrl = createTrackedObjectUrl,
  releaseUrl = releaseObjectUrl,
  now = Date.now,
} = {}) {
  const items = shallowRef([])
  let counter = 0

  // Adds what fits; answers { added, errors } with the texts to show.
  function add(files, { editing = false } = {}) {
    const list = [...(files ?? [])]
    if (!list.length) return { added: [], errors: [] }
    if (editing) return { added: [], errors: [NO_ATTACHMENTS_WHILE_EDITING] }
    const added = []
    const errors = []
    let overflow = false
    for (const file of list) {
      try {
        validate(file)
      } catch (error) {
        const name = typeof file?.name === 'string' && file.name.trim() ? file.name.trim() : '文件'
        errors.push(`${name}：${error?.message || UNSENDABLE}`)
        continue
      }
      if (items.value.length + added.length >= MAX_ATTACHMENTS) {
        overflow = true
        continue
      }
      const kind = attachmentKindOf(file)
      counter += 1
      added.push({ id: `att-${now()}-${counter}`, kind, file, previewUrl: kind === 'file' ? '' : createUrl(file) })
    }
    if (overflow) errors.push(TOO_MANY_ATTACHMENTS)
    if (added.length) items.value = [...items.value, ...added]
    return { added, errors }
  }

  function remove(id) {
    const item = items.value.find((entry) => entry.id === id)
    if (!item) return false
    if (item.previewUrl) releaseUrl(item.previewUrl)
    items.value = items.value.filter((entry) => entry !== item)
    return true
  }

  const removeLast = () => (items.value.length ? remove(items.value[items.value.length - 1].id) : false)

  function clear() {
    for (const item of items.value) if (item.previewUrl) releaseUrl(item.previewUrl)
    items.value = []
  }

  // Empties the tray for a send: the files go, their previews are released.
  function take() {
    const taken = items.value.map(({ kind, file }) => ({ kind, file }))
    clear()
    return taken
  }

  return { items, add, remove, removeLast, clear, take }
}
