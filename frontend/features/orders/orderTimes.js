// Times in order hints, in the viewer's clock.
const two = (value) => String(value).padStart(2, '0')

// "MM-DD HH:MM", two digits each.
export function monthDayTime(ms) {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return ''
  const date = new Date(ms)
  return `${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`
}

// "M-D HH:MM": month and day without leading zeros, as the split reclaim times read.
export function shortMonthDayTime(ms) {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return ''
  const date = new Date(ms)
  return `${date.getMonth() + 1}-${date.getDate()} ${two(date.getHours())}:${two(date.getMinutes())}`
}
