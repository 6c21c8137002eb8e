// Byte counts as people read them: one decimal below ten units, none from ten on.
const KIB = 1024
const MIB = KIB * 1024
const GIB = MIB * 1024

const scaled = (bytes, unit, name) => {
  const value = bytes / unit
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${name}`
}

export function formatBytes(bytes) {
  const n = Number(bytes)
  if (!Number.isFinite(n) || n <= 0) return '0 B'
  if (n < KIB) return `${Math.round(n)} B`
  if (n < MIB) return scaled(n, KIB, 'KB')
  if (n < GIB) return scaled(n, MIB, 'MB')
  return `${(n / GIB).toFixed(1)} GB`
}
