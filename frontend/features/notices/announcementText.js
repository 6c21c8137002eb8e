// An announcement as plain text for the clipboard: never its markup.
import { formatStaffDate } from '../../shared/format/dates.js'

const BLOCK_END = /<\/(p|div|h[1-6]|li|ul|ol|tr|table|blockquote|section|article|header|footer|pre)\s*>/gi
const ENTITIES = [
  [/&lt;/g, '<'],
  [/&gt;/g, '>'],
  [/&quot;/g, '"'],
  [/&#0*39;/g, "'"],
  // Last, so that "&amp;lt;" stays "&lt;".
  [/&amp;/g, '&'],
]

export function htmlToText(html) {
  let value = String(html ?? '')
    .replace(/<(script|style)\b[\s\S]*?<\/\1\s*>/gi, '')
    .replace(/<br\s*\/?>/gi, '\n')
    .replace(BLOCK_END, '\n')
    .replace(/<li\b[^>]*>/gi, '· ')
    .replace(/<[^>]*>/g, '')
  for (const [entity, character] of ENTITIES) value = value.replace(entity, character)
  const lines = value.split(/\r?\n/).map((line) => line.trim())
  const kept = lines.filter((line, index) => line !== '' || (index > 0 && lines[index - 1] !== ''))
  return kept.join('\n').trim()
}

// Title, publish time and body, one per line.
export const announcementCopyText = (announcement) =>
  [announcement.title, announcement.publishTime ? formatStaffDate(announcement.publishTime) : '', htmlToText(announcement.html)].filter(Boolean).join('\n')
