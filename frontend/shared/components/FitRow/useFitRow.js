// The first child always shows; from the first child that would pass the row's width
// (half a pixel of tolerance) on, every child is hidden. Answers how many show.
export function visibleCount(widths, rowWidth, gap = 6) {
  let used = 0
  for (let index = 0; index < widths.length; index++) {
    used += (index ? gap : 0) + widths[index]
    if (index > 0 && used > rowWidth + 0.5) return index
  }
  return widths.length
}
