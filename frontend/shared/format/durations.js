// A duration as mutes show it: the two largest of days, hours and minutes ("3 天 2 小时").
export function muteDurationText(seconds) {
  const total = Math.floor(Number(seconds) || 0)
  if (total < 60) return '不到 1 分钟'
  const parts = [
    [Math.floor(total / 86400), '天'],
    [Math.floor((total % 86400) / 3600), '小时'],
    [Math.floor((total % 3600) / 60), '分钟'],
  ]
    .filter(([value]) => value > 0)
    .map(([value, unit]) => `${value} ${unit}`)
  return parts.slice(0, 2).join(' ')
}

// "01:05" of a number of seconds.
export function mediaDuration(seconds) {
  const total = Math.max(0, Math.round(Number(seconds) || 0))
  return `${String(Math.floor(total / 60)).padStart(2, '0')}:${String(total % 60).padStart(2, '0')}`
}
