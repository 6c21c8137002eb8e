// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  POPUP_STATE_STORAGE_KEY,
  mergeAttentionItems,
  persistPopupState,
  popupHeightFor,
  popupStateOf,
  readPersistedPopupState,
  reconcileAttentionItems,
  resolvePopupPosition,
} from '../messageAttention.js'

const item = (conversationId, timestamp, fields = {}) => ({ conversationId, title: conversationId, body: 'hi', unread: 1, timestamp, ...fields })
const ids = (items) => items.map((entry) => entry.conversationId)

function webStorage() {
  const map = new Map()
  return {
    map,
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem: (key, value) => map.set(key, String(value)),
    removeItem: (key) => map.delete(key),
  }
}

describe('the popup height', () => {
  it.each([
    [1, 144],
    [2, 204],
    [3, 264],
    [4, 324],
    // Outside 1..4 the count is clamped: an empty popup keeps one row's room.
    [0, 144],
    [9, 324],
  ])('%i items: %i logical pixels', (count, height) => expect(popupHeightFor(count)).toBe(height))
})

describe('the popup position', () => {
  const monitor = (x, y, width, height, scaleFactor, area = { position: { x, y }, size: { width, height } }) => ({
    position: { x, y },
    size: { width, height },
    workArea: area,
    scaleFactor,
  })
  const fullHd = monitor(0, 0, 1920, 1080, 1, { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } })

  it.each([
    // taskbar at the bottom: above the work area's edge, centred on the icon but kept 8 px inside
    ['bottom, kept inside on the right', fullHd, { x: 1800, y: 1048, width: 24, height: 24 }, 1, { x: 1612, y: 888 }],
    ['bottom, four rows', fullHd, { x: 1800, y: 1048, width: 24, height: 24 }, 4, { x: 1612, y: 708 }],
    [
      'bottom of a second monitor at 150 %',
      monitor(1920, 0, 2560, 1440, 1.5, { position: { x: 1920, y: 0 }, size: { width: 2560, height: 1380 } }),
      { x: 3000, y: 1390, width: 36, height: 36 },
      1,
      { x: 2793, y: 1152 },
    ],
    [
      'top taskbar at 125 %',
      monitor(0, 0, 1920, 1080, 1.25, { position: { x: 0, y: 40 }, size: { width: 1920, height: 1040 } }),
      { x: 1700, y: 8, width: 24, height: 24 },
      2,
      { x: 1525, y: 50 },
    ],
    [
      'left taskbar',
      monitor(0, 0, 1920, 1080, 1, { position: { x: 48, y: 0 }, size: { width: 1872, height: 1080 } }),
      { x: 12, y: 900, width: 24, height: 24 },
      3,
      { x: 56, y: 780 },
    ],
    [
      'right taskbar',
      monitor(0, 0, 1920, 1080, 1, { position: { x: 0, y: 0 }, size: { width: 1872, height: 1080 } }),
      { x: 1884, y: 500, width: 24, height: 24 },
      1,
      { x: 1564, y: 440 },
    ],
    ['icon inside the work area (overflow area): above the icon', fullHd, { x: 1600, y: 900, width: 24, height: 24 }, 1, { x: 1462, y: 748 }],
    // A top panel the work area does not leave out: no room above, so below the icon.
    ['icon inside the work area at its top: below the icon', fullHd, { x: 1000, y: 4, width: 24, height: 24 }, 3, { x: 862, y: 36 }],
    ['icon inside the work area near its top at 200 %', monitor(0, 0, 2048, 1536, 2), { x: 1990, y: 100, width: 48, height: 48 }, 1, { x: 1432, y: 164 }],
    [
      'no rectangle: 12 px from the bottom-right corner',
      monitor(0, 0, 1920, 1080, 1.5, { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } }),
      null,
      1,
      { x: 1452, y: 806 },
    ],
    ['an empty rectangle counts as none', fullHd, { x: 1800, y: 1048, width: 0, height: 24 }, 1, { x: 1608, y: 884 }],
    ['a monitor without a scale factor reads as 1', { ...fullHd, scaleFactor: undefined }, null, 2, { x: 1608, y: 824 }],
  ])('%s', (_, mon, rect, count, expected) => {
    expect(resolvePopupPosition({ monitor: mon, rect, height: popupHeightFor(count) })).toEqual(expected)
  })

  it('leaves the position alone without a monitor', () => {
    expect(resolvePopupPosition({ monitor: null, rect: { x: 1, y: 1, width: 2, height: 2 }, height: 144 })).toBeNull()
  })
})

describe('merging attention items', () => {
  it('keeps the four newest conversations; a later message of a fifth pushes the oldest out', () => {
    let items = mergeAttentionItems(
      [],
      [1, 2, 3, 4, 5].map((n) => item(`c${n}`, n)),
    )
    expect(ids(items)).toEqual(['c5', 'c4', 'c3', 'c2'])
    items = mergeAttentionItems(items, [item('c1', 6)])
    expect(ids(items)).toEqual(['c1', 'c5', 'c4', 'c3'])
  })

  it('keeps the larger unread count and the later time of one conversation', () => {
    let items = mergeAttentionItems([], [item('c1', 100, { unread: 3, body: 'first' })])
    items = mergeAttentionItems(items, [item('c1', 200, { unread: 1, body: 'second' })])
    expect(items).toEqual([expect.objectContaining({ conversationId: 'c1', unread: 3, timestamp: 200, body: 'second' })])
    // An older report does not move the item back in time.
    items = mergeAttentionItems(items, [item('c1', 150, { unread: 7.9 })])
    expect(items[0]).toMatchObject({ unread: 7, timestamp: 200 })
  })

  it('reads every item to its own fields: unread at least 1, a known target type, the id as target', () => {
    const [only] = mergeAttentionItems(
      [],
      [{ title: 'no id' }, null, { conversationId: ' C2C_a ', unread: 0, timestamp: -5, targetType: 'other', raw: { text: 'full message' }, kind: 'x' }],
    )
    expect(only).toEqual({
      conversationId: 'C2C_a',
      title: '',
      body: '',
      avatar: '',
      unread: 1,
      timestamp: 0,
      kind: 'message',
      targetType: 'conversation',
      targetValue: 'C2C_a',
    })
  })
})

describe('reconciling with the unread counts', () => {
  const notice = item('platform', 50, { targetType: 'platform-notice', targetValue: 'provider-hall', title: '奎洛通知' })

  it('keeps a platform notice while notices are unread and drops it at 0; conversations take their counts', () => {
    const items = [item('c1', 10, { unread: 2 }), item('c2', 20), notice]
    const kept = reconcileAttentionItems(items, { conversationUnreadById: { c1: 5 }, platformNoticeUnread: 2 })
    expect(kept.map((entry) => [entry.conversationId, entry.unread])).toEqual([
      ['platform', 2],
      ['c1', 5],
    ])
    expect(ids(reconcileAttentionItems(kept, { conversationUnreadById: new Map([['c1', 1]]), platformNoticeUnread: 0 }))).toEqual(['c1'])
  })
})

describe('the stored popup state', () => {
  it('is removed with the last item and holds no more of a message than the popup shows', () => {
    const store = webStorage()
    const long = `${'长'.repeat(119)}[e:smile]tail of a very long private message`
    const items = mergeAttentionItems([], [item('c1', 1, { body: long, secret: 'x' })])
    persistPopupState(popupStateOf(items, 9), store)
    const stored = JSON.parse(store.map.get(POPUP_STATE_STORAGE_KEY))
    expect(Object.keys(stored.items[0]).sort()).toEqual([
      'avatar',
      'body',
      'conversationId',
      'kind',
      'targetType',
      'targetValue',
      'timestamp',
      'title',
      'unread',
    ])
    // Cut at 120 characters, without half an emoji token.
    expect(stored.items[0].body).toBe('长'.repeat(119))
    persistPopupState(popupStateOf([], 10), store)
    expect(store.map.has(POPUP_STATE_STORAGE_KEY)).toBe(false)
  })

  it.each([
    ['nothing stored', null],
    ['unreadable text', '{not json'],
    ['a list', '[1,2]'],
  ])('reads as the empty state from %s', (_, raw) => {
    const store = webStorage()
    if (raw !== null) store.setItem(POPUP_STATE_STORAGE_KEY, raw)
    expect(readPersistedPopupState(store)).toEqual({ items: [], totalCount: 0, updatedAt: 0 })
  })

  // The popup has room for four rows: a copy written by an older or foreign page may hold more.
  it.each([
    ['four items', ['c1', 'c2', 'c3', 'c4'], ['c1', 'c2', 'c3', 'c4']],
    ['six items', ['c1', 'c2', 'c3', 'c4', 'c5', 'c6'], ['c1', 'c2', 'c3', 'c4']],
  ])('reads %s as at most the first four', (_, stored, read) => {
    const store = webStorage()
    store.setItem(POPUP_STATE_STORAGE_KEY, JSON.stringify({ items: stored.map((id, i) => item(id, 10 - i)), totalCount: stored.length, updatedAt: 1 }))
    expect(ids(readPersistedPopupState(store).items)).toEqual(read)
  })

  it('reads a stored state with its unusable items dropped and the rest normalised', () => {
    const store = webStorage()
    const raw = {
      items: [{ title: 'no id' }, { conversationId: 'c1', unread: '3', timestamp: 'x', targetType: 'contact-panel', targetValue: 'follows' }],
      totalCount: -2,
      updatedAt: 7,
    }
    store.setItem(POPUP_STATE_STORAGE_KEY, JSON.stringify(raw))
    const state = readPersistedPopupState(store)
    expect(state.items).toEqual([
      expect.objectContaining({ conversationId: 'c1', unread: 3, timestamp: 0, targetType: 'contact-panel', targetValue: 'follows' }),
    ])
    expect([state.totalCount, state.updatedAt]).toEqual([0, 7])
  })
})
