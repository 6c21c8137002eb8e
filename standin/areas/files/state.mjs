// Uploaded files, kept in memory up to a byte cap: the oldest go first.
import { randomBytes } from 'node:crypto'

// Media a browser renders without running anything; svg and xml subtypes can carry script.
const INLINE_FILE_TYPES = /^(image|audio|video)\/[a-z0-9.+-]+$/i
export const inlineFileType = (type) => INLINE_FILE_TYPES.test(type) && !/svg|xml/i.test(type)

export function safeFileName(name) {
  const base = String(name ?? '')
    .split(/[\\/]/)
    .pop()
    // Control characters are what this strips.
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u001f\u007f"]/g, '')
    .trim()
  return base.slice(0, 120) || 'file'
}

export const fileUrl = (origin, ossId, name) => `${origin}/files/${ossId}/${encodeURIComponent(name)}`

export function createUploadStore({ limitBytes }) {
  const files = new Map() // ossId -> { name, type, data }, oldest first
  let storedBytes = 0

  return {
    // Gives the new file's ossId and stored name; its type is kept only when it may be
    // shown inline. `ownerId` is the uploading account (none for seeded files).
    put({ name, type, data, ownerId = null }) {
      const ossId = String(BigInt(`0x${randomBytes(7).toString('hex')}`))
      const file = { name: safeFileName(name), type: inlineFileType(type) ? type : 'application/octet-stream', data, ownerId }
      files.set(ossId, file)
      storedBytes += data.length
      for (const [oldId, old] of files) {
        if (storedBytes <= limitBytes || oldId === ossId) break
        files.delete(oldId)
        storedBytes -= old.data.length
      }
      return { ossId, name: file.name }
    },
    get: (ossId) => files.get(ossId) ?? null,
    clear() {
      files.clear()
      storedBytes = 0
    },
    summary: () => ({
      count: files.size,
      bytes: storedBytes,
      limitBytes,
      files: [...files].map(([ossId, file]) => ({ ossId, name: file.name, type: file.type, size: file.data.length })),
    }),
  }
}
