/*
 * What the window says to assistive technology beside what it shows: a polite and an
 * assertive live region (LiveRegions, one per window). Each announcement is a new line
 * of its region, so the same words said twice are heard twice; only the last few lines
 * stay, and none once a lock covers the window (they may be a conversation's words).
 */
import { reactive } from 'vue'

const KEPT_LINES = 3

export const liveRegions = reactive({ polite: [], assertive: [] })
let nextId = 1

// Says `text` once: politely, or at once (`assertive`) for what stops the user.
export function announce(text, { assertive = false } = {}) {
  const line = String(text ?? '').trim()
  if (!line) return
  const lines = liveRegions[assertive ? 'assertive' : 'polite']
  lines.push({ id: nextId++, text: line })
  lines.splice(0, Math.max(0, lines.length - KEPT_LINES))
}

// Forgets what was said: a lock screen leaves nothing of the page readable.
export function clearAnnouncements() {
  liveRegions.polite.splice(0)
  liveRegions.assertive.splice(0)
}
