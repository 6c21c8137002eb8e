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

// Every row is fitted from one ResizeObserver, after the browser's layout and all rows of
// a frame together: first every width is read (the layout is fresh, so nothing is laid
// out for it), then what does not fit is hidden. A row fitted on its own, at its mount,
// laid the whole page out again for each row: a page of twenty cards, twenty layouts of
// every card held. Children hidden before are shown again to be measured (only then is a
// layout forced, once for all the rows).
const gaps = new WeakMap()
let observer = null

export function fitRows(rows) {
  const hidden = rows.flatMap((row) => [...row.children].filter((child) => child.style.display === 'none'))
  for (const child of hidden) child.style.display = ''
  const readings = rows.map((row) => ({ row, widths: [...row.children].map((child) => child.getBoundingClientRect().width), width: row.clientWidth }))
  for (const { row, widths, width } of readings) {
    const shown = visibleCount(widths, width, gaps.get(row) ?? 6)
    ;[...row.children].forEach((child, index) => {
      const display = index < shown ? '' : 'none'
      if (child.style.display !== display) child.style.display = display
    })
  }
}

// Fits `row` now and whenever its size changes (and again after `refit`), with `gap`
// pixels between children. Answers { refit, stop }.
export function watchFitRow(row, gap) {
  gaps.set(row, gap)
  if (typeof ResizeObserver !== 'function') {
    fitRows([row])
    return { refit: () => fitRows([row]), stop: () => {} }
  }
  observer ??= new ResizeObserver((entries) => fitRows(entries.map((entry) => entry.target).filter((target) => target.isConnected)))
  observer.observe(row)
  return {
    // A row observed anew is reported at the next layout, its size changed or not.
    refit: (nextGap = gap) => {
      gaps.set(row, nextGap)
      observer.unobserve(row)
      observer.observe(row)
    },
    stop: () => observer.unobserve(row),
  }
}
