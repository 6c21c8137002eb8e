// @vitest-environment node
// The chat's provider tools: who sees them, the checks before the order dialog opens, and
// ending the consultation.
import { describe, expect, it, vi } from 'vitest'
import { endQuestion, useChatOrderTools } from '../composables/useChatOrderTools.js'
import { orderQuoteOf } from '../quotes/quoteRecord.js'

const consult = (fields = {}) => orderQuoteOf({ id: '31', orderSource: 'HOME_CUSTOM', status: 'REQUESTED', csAcceptedTime: '2026-03-01 10:00:00', ...fields })

// `mapped`: the quote id the awaiting map holds for the peer ('' while it has not heard).
function setup({ provider = false, staff = true, found = consult(), answer = true, mapped = '' } = {}) {
  const quotes = { consultWith: vi.fn(async () => found), cancelById: vi.fn(async () => undefined) }
  const received = []
  const awaiting = {
    receive: vi.fn(async (_, known) => {
      const quoteId = mapped || (known ? await known() : '')
      if (quoteId) received.push(quoteId)
      return Boolean(quoteId)
    }),
    received,
  }
  const toast = { success: vi.fn(), error: vi.fn(), warning: vi.fn() }
  const confirmDialog = { confirm: vi.fn(async () => answer) }
  const changed = vi.fn()
  const tools = useChatOrderTools({
    peer: () => 'u9',
    roles: { isProvider: () => provider, isOrderService: () => staff },
    quotes,
    confirmDialog,
    toast,
    changed,
    awaiting,
  })
  return { tools, quotes, toast, confirmDialog, changed, awaiting }
}

describe('the chat order tools', () => {
  it.each([
    ['a provider', { provider: true, staff: false, found: null }, true],
    ['staff', { staff: true, found: null }, true],
    ['anyone else', { staff: false, found: null }, false],
  ])('show for %s', async (_, options, visible) => {
    const { tools } = setup(options)
    await tools.refresh()
    expect(tools.visible.value).toBe(visible)
  })

  it.each([
    ['an open consultation', { found: consult() }, 'consult', ''],
    ['an ended one for staff', { found: consult({ status: 'CANCELLED' }) }, false, '这次咨询已经结束'],
    ['an ended one for a provider who is staff too', { provider: true, found: consult({ status: 'CANCELLED' }) }, null, ''],
    ['one that already sent an order', { found: consult({ status: 'SENT' }) }, false, '这次咨询已发出过订单，请等买家付款或先结束咨询后再发'],
    ['no consultation', { found: null }, null, ''],
    ['a provider who is not staff', { provider: true, staff: false }, null, ''],
  ])('before the dialog opens: %s', async (_, options, expected, warning) => {
    const { tools, toast } = setup(options)
    const result = await tools.beforeOpen()
    expect(expected === 'consult' ? result?.id : result).toBe(expected === 'consult' ? '31' : expected)
    expect(toast.warning.mock.calls[0]?.[0] ?? '').toBe(warning)
  })

  const waiting = (fields) => consult({ csAcceptedTime: '', viewerRole: 'ISSUER', ...fields })
  it.each([
    ['staff, the map holding the buyer', { mapped: '31', found: waiting() }, ['31'], 2],
    // The map follows list moves 800 ms late: the consultation read on opening vouches.
    ['staff, the map not yet told of the wait', { found: waiting() }, ['31'], 2],
    ['staff, the consultation received already', { found: consult({ viewerRole: 'ISSUER' }) }, [], 1],
    ['staff who are the buyer of the consultation read', { found: waiting({ viewerRole: 'BUYER' }) }, [], 1],
    ['a provider', { provider: true, staff: false, found: waiting() }, [], 0],
  ])('opening the chat: %s', async (_, options, received, reads) => {
    const { tools, quotes, awaiting } = setup(options)
    await tools.opened()
    expect(awaiting.received).toEqual(received)
    expect(quotes.consultWith).toHaveBeenCalledTimes(reads)
  })

  it('ends the consultation after asking, naming the unpaid orders', async () => {
    const { tools, quotes, toast, confirmDialog } = setup({ found: consult({ status: 'SENT' }) })
    await tools.refresh()
    expect(await tools.endConsult()).toBe(true)
    expect(confirmDialog.confirm.mock.calls[0][0].message).toBe('还没付款的 1 单会一并作废，已付款的订单不受影响；买家之后再点「找客服」会重新分配客服。')
    expect(quotes.cancelById).toHaveBeenCalledWith('31', '')
    expect(toast.success).toHaveBeenCalledWith('已结束咨询')
    expect(tools.openConsult.value).toBeNull()
    expect(endQuestion(0).message).toBe('买家之后再点「找客服」会重新分配客服。')
  })
})
