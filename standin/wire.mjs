// How values travel on the wire, for every area: money as decimal text made from whole
// cents, times as the server's local "YYYY-MM-DD HH:mm:ss" (UTC+08:00) and a page of rows.
// (The request id a money move carries is a schema atom, in schema.mjs.)

// The server's local time (UTC+08:00) as "YYYY-MM-DD HH:mm:ss".
export function serverTimeText(ms) {
  return new Date(ms + 8 * 3600 * 1000).toISOString().slice(0, 19).replace('T', ' ')
}

export const page = (rows, query) => {
  const pageNum = Number(query.pageNum ?? 1)
  const pageSize = Number(query.pageSize ?? 20)
  return { rows: rows.slice((pageNum - 1) * pageSize, pageNum * pageSize), total: rows.length }
}

// "12.50", "-0.05": whole part, point, two digits.
export function centsText(cents) {
  const sign = cents < 0 ? '-' : ''
  const whole = Math.abs(cents)
  return `${sign}${Math.floor(whole / 100)}.${String(whole % 100).padStart(2, '0')}`
}

// The server's local (UTC+08:00) calendar parts of a time.
export function localParts(ms) {
  const local = new Date(ms + 8 * 3600 * 1000)
  return { year: local.getUTCFullYear(), month: local.getUTCMonth() + 1, day: local.getUTCDate() }
}
