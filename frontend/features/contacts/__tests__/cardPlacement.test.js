// @vitest-environment node
// Where the floating profile card lands beside its anchor.
import { describe, expect, it } from 'vitest'
import { CARD_WIDTH, placeCard } from '../cardPlacement.js'

const viewport = { left: 0, top: 0, right: 1240, bottom: 800 }
const box = (left, top, size = 40) => ({ left, top, right: left + size, bottom: top + size })

describe('card placement', () => {
  it.each([
    ['right of the anchor when it fits', { anchor: box(300, 200), preferred: 'right' }, { side: 'right', left: 352, top: 184, arrowTop: 36 }],
    ['the other side when it has more room', { anchor: box(1100, 200), preferred: 'right' }, { side: 'left', left: 1100 - 12 - CARD_WIDTH }],
    ['left when asked and it fits', { anchor: box(900, 200), preferred: 'left' }, { side: 'left', left: 900 - 12 - CARD_WIDTH }],
    ['pushed up from the bottom, arrow still on the anchor', { anchor: box(300, 740) }, { top: 800 - 12 - 420, arrowTop: 760 - 368 }],
    ['kept inside the top boundary, arrow at least 18 px down', { anchor: box(300, 0, 10), top: { top: 60 } }, { top: 72, arrowTop: 18 }],
    ['arrow kept 26 px off the bottom', { anchor: box(300, 790, 10), height: 300 }, { top: 800 - 12 - 300, arrowTop: 300 - 26 }],
    ['centred without an anchor', { anchor: null }, { side: 'center', left: (1240 - CARD_WIDTH) / 2, top: 190, arrowTop: null }],
  ])('%s', (_, given, want) => {
    const placed = placeCard({ viewport, height: 420, ...given })
    expect(placed).toMatchObject(want)
  })
})
