// Local preview addresses (object URLs) of attachments, remembered with their creation
// time so the workspace can release those no shown message uses any more.
import { RELEASE_GRACE_MS } from './fileRules.js'

const tracked = new Map() // url -> created at (ms)

export function createTrackedObjectUrl(fileOrData) {
  const blob = fileOrData instanceof Blob ? fileOrData : new Blob([fileOrData])
  const url = URL.createObjectURL(blob)
  tracked.set(url, Date.now())
  return url
}

// The same URL; an untracked "blob:" URL is remembered from now on.
export function trackObjectUrl(url) {
  if (typeof url === 'string' && url.startsWith('blob:') && !tracked.has(url)) tracked.set(url, Date.now())
  return url
}

export const hasTrackedObjectUrls = () => tracked.size > 0

// Releases every tracked URL not in `inUse` that is old enough; answers how many.
export function releaseUnreferencedObjectUrls(inUse = new Set()) {
  const keep = inUse instanceof Set ? inUse : new Set(inUse ?? [])
  const now = Date.now()
  let released = 0
  for (const [url, createdAt] of [...tracked]) {
    if (keep.has(url) || now - createdAt < RELEASE_GRACE_MS) continue
    tracked.delete(url)
    revoke(url)
    released += 1
  }
  return released
}

// For a URL that never reached a message (a failed decode): gone at once.
export function releaseObjectUrl(url) {
  tracked.delete(url)
  revoke(url)
}

function revoke(url) {
  try {
    URL.revokeObjectURL(url)
  } catch {
    // already gone
  }
}
