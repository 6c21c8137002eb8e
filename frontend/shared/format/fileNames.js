// A file name as the user is shown it and offered it: a peer chooses the name, and
// invisible format characters let it lie about its type (a right-to-left override turns
// "报价单\u202Efdp.exe" into "报价单exe.pdf" on screen). They are dropped, so the name reads in
// the order its characters are stored and the real extension shows; other control
// characters become "_", visible where they were.
const INVISIBLE = /[\p{Cf}\p{Default_Ignorable_Code_Point}]/gu
const CONTROL = /[\p{Cc}\p{Zl}\p{Zp}]/gu

export function shownFileName(name) {
  const value = typeof name === 'string' ? name : ''
  return value.replace(INVISIBLE, '').replace(CONTROL, '_').trim()
}

// eslint-disable-next-line no-control-regex -- control characters are among what it removes
const FORBIDDEN = /[\\/:*?"<>|\u0000-\u001f\u007f]/g
// Device names Windows opens instead of a file, whatever the extension.
const RESERVED = /^(?:con|prn|aux|nul|com[0-9¹²³]|lpt[0-9¹²³])(?:\.|$)/i
// Bytes of UTF-8, below the 255 most file systems allow.
const NAME_LIMIT = 200
const utf8Length = (value) => new TextEncoder().encode(value).length
/**
 * The name a download is offered under in the save dialog. The name comes from the
 * message, so it is only ever a bare name as shownFileName shows it: no separators, drive
 * colons or control characters, no trailing dots or spaces, never "." / ".." or a device name, and short
 * enough for any file system; "file" when nothing is left.
 */
export function sanitizeDownloadFileName(name) {
  let safe = shownFileName(typeof name === 'string' ? name.trim() : '')
    .replace(FORBIDDEN, '_')
    .replace(/[. ]+$/, '')
  if (RESERVED.test(safe)) safe = `_${safe}`
  if (utf8Length(safe) > NAME_LIMIT) {
    const extension = /\.[A-Za-z0-9]{1,8}$/.exec(safe)?.[0] ?? ''
    let stem = ''
    for (const char of safe.slice(0, safe.length - extension.length)) {
      if (utf8Length(stem + char) + extension.length > NAME_LIMIT) break
      stem += char
    }
    safe = stem + extension
  }
  return safe || 'file'
}
