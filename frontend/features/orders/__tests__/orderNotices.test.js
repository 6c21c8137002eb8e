// @vitest-environment node
// Which received messages tell of an order change, and what the follower raises for them.
import { describe, expect, it, vi } from 'vitest'
import { SERVICE_ORDERS_CHANGED_EVENT } from '../../../app/events.js'
import { followOrderNotices, orderNoticesOf } from '../orderNotices.js'

const progress = (orderId, fields = {}) => ({
  type: 'TIMCustomElem',
  isServiceWritten: true,
  customData: JSON.stringify({ type: 'zq_order_progress', ver: 1, data: { orderId, orderNo: 'SO1', title: '大神已接单', status: 'ACCEPTED' } }),
  ...fields,
})

describe('order notices among received messages', () => {
  it.each([
    ['a progress card from the service', [progress('7')], ['7'], false],
    ['two cards of one order and one of another', [progress('7'), progress('7'), progress('9')], ['7', '9'], false],
    ['a card a user wrote', [progress('7', { isServiceWritten: false })], [], false],
    ['a card deleted silently', [progress('7', { isSilentDeleted: true })], [], false],
    ['a platform notice', [{ isPlatformNotice: true, type: 'TIMCustomElem', customData: '{}' }], [], true],
    ['a plain text', [{ type: 'TIMTextElem', text: 'hi' }], [], false],
  ])('%s', (_, records, orderIds, platform) => {
    expect(orderNoticesOf(records)).toEqual({ orderIds, platform })
  })

  it('raises one change per order, and a bare one for a platform notice alone', () => {
    let listener
    const chat = { on: vi.fn((_, fn) => ((listener = fn), () => {})) }
    const raise = vi.fn()
    followOrderNotices({ chat, raise })
    listener([progress('7'), progress('7')])
    listener([{ isPlatformNotice: true }])
    expect(raise.mock.calls).toEqual([
      [SERVICE_ORDERS_CHANGED_EVENT, { orderId: '7', notice: true }],
      [SERVICE_ORDERS_CHANGED_EVENT, { notice: true }],
    ])
  })
})
