/*
 * The announcement popup's rules: which popups this account has seen (kept across
 * restarts, the newest 50), and the document the popup's sandboxed frame shows.
 */
import { sanitizeHtml } from '../../shared/components/SafeHtml/sanitizeHtml.js'

export const SEEN_PREFIX = 'announcement_popup_seen_v1::'
export const SEEN_LIMIT = 50
export const FRAME_MIN_HEIGHT = 96
export const FRAME_MAX_HEIGHT = 360

export function readSeen(raw) {
  try {
    const parsed = JSON.parse(raw ?? '')
    return Array.isArray(parsed) ? parsed.map(String) : []
  } catch {
    return []
  }
}

// The id moved to the end; the oldest go past the limit.
export const withSeen = (seen, id) => [...seen.filter((known) => known !== id), id].slice(-SEEN_LIMIT)

export const frameHeight = (content) => Math.min(FRAME_MAX_HEIGHT, Math.max(FRAME_MIN_HEIGHT, Math.ceil(Number(content) || 0)))

const cssValue = (value, fallback) => (/^[#(),.%\w\s-]{1,64}$/.test(value) ? value : fallback)

// The frame's document: sanitised HTML under a policy that loads no script, styled with
// the theme's colours on a transparent page; `inset` is the body's padding (none for a
// page that pads it itself).
export function announcementDocument(html, colors = {}, { inset = '12px 16px' } = {}) {
  const text = cssValue(colors.text ?? '', '#475569')
  const heading = cssValue(colors.heading ?? '', '#111827')
  const link = cssValue(colors.link ?? '', '#13987f')
  return `<!doctype html><html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src https: http: data:; media-src https: http:; style-src 'unsafe-inline'">
<style>
html,body{margin:0;background:transparent;scrollbar-width:none}
html::-webkit-scrollbar,body::-webkit-scrollbar{display:none}
body{padding:${/^[\d\spx]{1,24}$/.test(inset) ? inset : '0'};font:14px/1.8 system-ui,-apple-system,"Segoe UI","Microsoft YaHei",sans-serif;color:${text};overflow-wrap:anywhere}
h1,h2,h3,h4,h5,h6{color:${heading};line-height:1.4;margin:.6em 0 .4em}
a{color:${link}}
img,video{max-width:100%;height:auto;border-radius:8px}
</style></head><body>${sanitizeHtml(html)}</body></html>`
}
