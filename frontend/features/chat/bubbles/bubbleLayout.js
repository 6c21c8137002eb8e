// Sizes and small texts of the bubbles: picture boxes, voice bars, times and states.
import { text } from '../../../session/readers.js'

const TALL_RATIO = 2.4

// The picture box: tall pictures clamp their width and stand 320 high; others fit
// 320 x 320 without being enlarged. null while the size is unknown.
export function imageBoxSize(width, height, limit = 320) {
  const w = Number(width)
  const h = Number(height)
  if (!(w > 0 && h > 0)) return null
  if (h / w >= TALL_RATIO) return { width: Math.min(Math.max(w, 180), limit), height: limit }
  const scale = Math.min(1, limit / w, limit / h)
  return { width: Math.round(w * scale), height: Math.round(h * scale) }
}

// The video box: the cover's size fitted into 320 x 260 (enlarged too); null when the
// cover is missing or smaller than 16 pixels on a side.
export function videoBoxSize(width, height) {
  const w = Number(width)
  const h = Number(height)
  if (!(w >= 16 && h >= 16)) return null
  const scale = Math.min(320 / w, 260 / h)
  return { width: Math.round(w * scale), height: Math.round(h * scale) }
}

const BAR_HEIGHTS = [4, 8, 12, 16, 8, 12, 4]
export const REPLY_VOICE_BARS = BAR_HEIGHTS

// The voice bubble's bars, duration text and width.
export function audioBubbleLayout(soundSecond, timeText = '', hasStateIcon = false) {
  const seconds = Math.round(Number(soundSecond) || 0)
  const duration = `${seconds}"`
  const count = Math.min(17, Math.max(7, 7 + Math.ceil(seconds / 4)))
  const bars = Array.from({ length: count }, (_, index) => BAR_HEIGHTS[index % BAR_HEIGHTS.length])
  const meta = Math.max(34, Math.round(5.6 * text(timeText).length + (hasStateIcon ? 14 : 0) + 4))
  const width = Math.min(320, Math.max(148, 46 + 4 * count + 10 + Math.max(16, 8 * duration.length) + meta))
  return { seconds, duration, bars, width }
}

const pad = (value) => String(value).padStart(2, '0')

// "9:05": the hour not padded.
export function bubbleTime(timestampMs) {
  const date = new Date(Number(timestampMs))
  return Number.isFinite(date.getTime()) ? `${date.getHours()}:${pad(date.getMinutes())}` : ''
}

// The state icon of a message: "sending", "failed", "read", "sent" or "" (none).
export function messageStateIcon(message, { conversationKind = 'c2c', showReadStatus = false } = {}) {
  if (!message?.isSelf) return ''
  const status = text(message.status).toLowerCase()
  if (status === 'unsend' || status === 'sending') return 'sending'
  if (['fail', 'failed', 'error'].includes(status)) return 'failed'
  if (conversationKind !== 'c2c' || !showReadStatus) return ''
  return message.isPeerRead ? 'read' : 'sent'
}
