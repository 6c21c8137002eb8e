// The chip track's behaviour: which arrows show, how far one scrolls, the chip the arrow
// keys move to, and the scroll that brings a chip into view.
export const scrollStep = (visibleWidth) => Math.max(120, visibleWidth * 0.7)

export function edgeArrows({ scrollLeft, scrollWidth, clientWidth }) {
  return { left: scrollLeft > 1, right: scrollWidth - clientWidth - scrollLeft > 1 }
}

// The index an arrow key moves to from `index` (clamped at the ends), or -1.
export function keyTarget(key, index, count) {
  if (key === 'ArrowLeft') return Math.max(0, index - 1)
  if (key === 'ArrowRight') return Math.min(count - 1, index + 1)
  return -1
}

// The track's scrollLeft that shows a chip with a margin, or null when it shows.
export function scrollIntoView({ chipLeft, chipWidth, scrollLeft, clientWidth }, margin = 24) {
  if (chipLeft - margin < scrollLeft) return Math.max(0, chipLeft - margin)
  if (chipLeft + chipWidth + margin > scrollLeft + clientWidth) return chipLeft + chipWidth + margin - clientWidth
  return null
}
