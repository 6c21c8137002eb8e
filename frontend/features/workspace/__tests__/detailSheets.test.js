// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createSheetStack, detailSheetKey } from '../detailSheets.js'

describe('detail sheet keys', () => {
  it.each([
    [{ kind: 'dispatch', serviceType: 'COACHING' }, 'dispatch'],
    [{ kind: 'myReports', reportId: '4' }, 'myReports'],
    [{ kind: 'order', orderId: 12 }, 'order:12'],
    [{ kind: 'orderSplit', orderId: '12' }, 'orderSplit:12'],
    [{ kind: 'quote', quoteId: 'q1' }, 'quote:q1'],
    [{ kind: 'provider', publicUserId: 'p9' }, 'provider:p9'],
    [{ kind: 'providerOrder', publicUserId: 'p9', zoneId: 2 }, 'providerOrder:p9'],
    [{ kind: 'announcement', announcementId: 3 }, 'announcement:3'],
    [{ kind: 'blackroom', recordId: 5 }, 'blackroom:5'],
    [{ kind: 'report', reportId: 6 }, 'report:6'],
    [{ kind: 'moment', momentId: 7 }, 'moment:7'],
    [{ kind: 'order' }, null],
    [{ kind: 'order', orderId: '  ' }, null],
    [{ kind: 'toString' }, null],
    [null, null],
  ])('%j -> %s', (target, key) => {
    expect(detailSheetKey(target)).toBe(key)
  })
})

describe('the detail sheet stack', () => {
  const order = (orderId, extra = {}) => ({ kind: 'order', orderId, ...extra })
  const quote = (quoteId) => ({ kind: 'quote', quoteId })
  const ids = (stack) => stack.map((entry) => entry.id)

  // [case, steps ([operation, target]), expected ids, target of the top entry]
  it.each([
    [
      'pushes new records',
      [
        ['open', order(1)],
        ['open', quote('a')],
      ],
      ['order:1#1', 'quote:a#2'],
      quote('a'),
    ],
    [
      'cuts back to an open record, which keeps its id and takes the new target',
      [
        ['open', order(1)],
        ['open', quote('a')],
        ['open', order(1, { tab: 'chat' })],
      ],
      ['order:1#1'],
      order(1, { tab: 'chat' }),
    ],
    [
      'replace swaps the top',
      [
        ['open', order(1)],
        ['open', quote('a')],
        ['replace', quote('b')],
      ],
      ['order:1#1', 'quote:b#3'],
      quote('b'),
    ],
    [
      'replace drops another entry of the new record',
      [
        ['open', order(1)],
        ['open', quote('a')],
        ['replace', order(1)],
      ],
      ['order:1#3'],
      order(1),
    ],
    ['back pops', [['open', order(1)], ['open', quote('a')], ['back']], ['order:1#1'], order(1)],
    ['back on the last entry closes', [['open', order(1)], ['back']], [], undefined],
    [
      'a target without its id changes nothing',
      [
        ['open', order(1)],
        ['open', { kind: 'quote' }],
        ['replace', { kind: 'nope' }],
      ],
      ['order:1#1'],
      order(1),
    ],
  ])('%s', (_, steps, expected, top) => {
    const sheets = createSheetStack()
    const stack = steps.reduce((current, [operation, target]) => sheets[operation](current, target), [])
    expect(ids(stack)).toEqual(expected)
    expect(stack.at(-1)?.target).toEqual(top)
  })
})
