// Where the floating profile card goes beside its anchor: its preferred side unless the
// other has more room, kept between the top and bottom boundaries, its top 16 px above
// the anchor's, the arrow at the anchor's middle. Rectangles are {left, top, right,
// bottom}; the answer is {left, top, side, arrowTop}.
export const CARD_WIDTH = 320
export const CARD_GAP = 12
export const BOUNDARY_INSET = 12
export const CARD_MIN_HEIGHT = 260
export const ANCHOR_LIFT = 16
export const ARROW_TOP_MIN = 18
export const ARROW_BOTTOM_MIN = 26

export function placeCard({ anchor, viewport, top: topBoundary = null, bottom: bottomBoundary = null, height, preferred = 'right' }) {
  if (!anchor) {
    return {
      left: Math.max(0, (viewport.right - viewport.left - CARD_WIDTH) / 2 + viewport.left),
      top: Math.max(0, (viewport.bottom - viewport.top - height) / 2 + viewport.top),
      side: 'center',
      arrowTop: null,
    }
  }
  const roomRight = viewport.right - anchor.right - CARD_GAP
  const roomLeft = anchor.left - viewport.left - CARD_GAP
  const other = preferred === 'left' ? 'right' : 'left'
  const roomOf = (side) => (side === 'left' ? roomLeft : roomRight)
  const side = roomOf(preferred) >= CARD_WIDTH || roomOf(preferred) >= roomOf(other) ? preferred : other
  const left = side === 'right' ? anchor.right + CARD_GAP : anchor.left - CARD_GAP - CARD_WIDTH

  const minTop = (topBoundary?.top ?? viewport.top) + BOUNDARY_INSET
  const maxBottom = Math.max(minTop + CARD_MIN_HEIGHT, (bottomBoundary?.bottom ?? viewport.bottom) - BOUNDARY_INSET)
  const shown = Math.max(CARD_MIN_HEIGHT, Math.min(height, maxBottom - minTop))
  const top = Math.max(minTop, Math.min(anchor.top - ANCHOR_LIFT, maxBottom - shown))
  const middle = (anchor.top + anchor.bottom) / 2 - top
  const arrowTop = Math.max(ARROW_TOP_MIN, Math.min(middle, shown - ARROW_BOTTOM_MIN))
  return { left, top, side, arrowTop }
}
