// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { STAFF_ORDER_REFUSED, createOrderGuard } from '../orderGuard.js'

describe('ordering from a provider', () => {
  it.each([
    ['a buyer', false, {}, false, null],
    ['youth mode', true, {}, true, null],
    ['staff', false, { isStaff: true }, true, STAFF_ORDER_REFUSED],
  ])('%s', (_, restricted, staff, blocked, warning) => {
    const youth = { blocks: vi.fn(() => restricted) }
    const notify = { warning: vi.fn() }
    expect(createOrderGuard({ youth, staff, notify }).blocks()).toBe(blocked)
    expect(youth.blocks).toHaveBeenCalledWith('下单')
    if (warning) expect(notify.warning).toHaveBeenCalledWith(warning)
    else expect(notify.warning).not.toHaveBeenCalled()
  })
})
