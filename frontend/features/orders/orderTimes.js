// Times in order hints: "MM-DD HH:MM" in the viewer's clock, two digits each.
const two = (value) => String(value).padStart(2, '0')

export function monthDayTime(ms) {
  if (ms === null || ms === undefined || !Number.isFinite(ms)) return ''
  const date = new Date(ms)
  return `${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`
}
