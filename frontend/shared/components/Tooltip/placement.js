/*
 * Where a tooltip goes: beside its element on the first side (in the caller's order)
 * where it fits in the window and does not cover the pointer, its cross axis slid to
 * stay inside the window. A tooltip under the pointer would take the hover (and, in
 * the engine's own tooltips, the next click) from what lies beneath; with no such side
 * it is not shown at all.
 */
export const TOOLTIP_GAP_PX = 8
const EDGE_PX = 4
// The pointer counts as covered this close to the tooltip's edge.
const POINTER_MARGIN_PX = 4

export const TOOLTIP_SIDES = Object.freeze(['right', 'bottom', 'top', 'left'])

function candidate(side, anchor, size, gap) {
  const middleX = (anchor.left + anchor.right) / 2 - size.width / 2
  const middleY = (anchor.top + anchor.bottom) / 2 - size.height / 2
  switch (side) {
    case 'right':
      return { side, x: anchor.right + gap, y: middleY }
    case 'left':
      return { side, x: anchor.left - gap - size.width, y: middleY }
    case 'top':
      return { side, x: middleX, y: anchor.top - gap - size.height }
    default:
      return { side: 'bottom', x: middleX, y: anchor.bottom + gap }
  }
}

const clamp = (value, low, high) => Math.max(low, Math.min(value, high))

/**
 * anchor: the element's box {left, top, right, bottom}; size: the tooltip's {width,
 * height}; viewport: {width, height}; pointer: {x, y} or null (keyboard focus); sides:
 * the order to try. Answers {side, x, y} (the tooltip's top-left corner) or null.
 */
export function placeTooltip({ anchor, size, viewport, pointer = null, sides = TOOLTIP_SIDES, gap = TOOLTIP_GAP_PX }) {
  for (const side of sides) {
    const spot = candidate(side, anchor, size, gap)
    const horizontal = side === 'left' || side === 'right'
    // The main axis must fit as it is; the cross axis slides inside the window.
    if (horizontal && (spot.x < EDGE_PX || spot.x + size.width > viewport.width - EDGE_PX)) continue
    if (!horizontal && (spot.y < EDGE_PX || spot.y + size.height > viewport.height - EDGE_PX)) continue
    if (horizontal) spot.y = clamp(spot.y, EDGE_PX, Math.max(EDGE_PX, viewport.height - EDGE_PX - size.height))
    else spot.x = clamp(spot.x, EDGE_PX, Math.max(EDGE_PX, viewport.width - EDGE_PX - size.width))
    if (pointer && covers(spot, size, pointer)) continue
    return { side, x: Math.round(spot.x), y: Math.round(spot.y) }
  }
  return null
}

function covers(spot, size, pointer) {
  return (
    pointer.x >= spot.x - POINTER_MARGIN_PX &&
    pointer.x <= spot.x + size.width + POINTER_MARGIN_PX &&
    pointer.y >= spot.y - POINTER_MARGIN_PX &&
    pointer.y <= spot.y + size.height + POINTER_MARGIN_PX
  )
}
