// The split sheet's behaviour without mounting: planning to a created plan, the share
// texts, "再分出一份" within the owner's share, one operation at a time and quiet reloads;
// and the share dialog's conversations.
import { describe, expect, it, vi } from 'vitest'
import { ApiError } from '../../../../api/envelope.js'
import { useOrderSplit } from '../composables/useOrderSplit.js'
import { SHARE_PAGE_LIMIT, SHARE_PAGE_SIZE, createCandidateFilter, filterCandidates, useSplitShareDialog } from '../composables/useSplitShareDialog.js'
import { serviceOrderOf } from '../../serviceOrderRecord.js'

const planned = (split) => serviceOrderOf({ id: '9', version: 5, status: 'ACCEPTED', viewerRole: 'PROVIDER', providerIncomeAmount: '100.01', split })
const openPlan = { viewerRole: 'OWNER', editable: true, canCreate: true, maxParts: 0, slots: [] }
const slotted = {
  ...openPlan,
  ownerPercent: 34,
  slots: [
    { slotNo: 1, status: 'OPEN', percent: 33 },
    { slotNo: 2, status: 'OPEN', percent: 33 },
  ],
}

function setup({ split = openPlan, input = '10', fail = null } = {}) {
  const orders = { serviceOrderDetail: vi.fn(async () => planned(split)) }
  const answer = (value) => vi.fn(async () => (fail ? Promise.reject(fail) : value))
  const splits = {
    create: answer(null),
    share: answer({ plan: null, invitee: { nickname: '' }, cardSent: false }),
    reclaim: answer(null),
    cancel: answer(null),
    addSlot: answer(null),
  }
  const toast = { success: vi.fn(), error: vi.fn(), info: vi.fn() }
  const asked = []
  const confirmDialog = { confirm: vi.fn(async (q) => (asked.push(q), true)), input: vi.fn(async (q) => (asked.push(q), input)) }
  const sheet = useOrderSplit({ orderId: () => '9', orders, splits, confirmDialog, toast })
  return { sheet, orders, splits, toast, asked }
}

describe('the split sheet', () => {
  it('plans 3 parts by default shares, estimates in cents, and creates with the order version', async () => {
    const { sheet, splits, toast, orders } = setup()
    await sheet.load()
    expect(sheet.choices.value).toEqual([2, 3, 4, 5])
    sheet.setParts(3)
    expect(sheet.shares.value).toEqual(['33', '33'])
    expect(sheet.caption.value).toBe('你自己拿 34%')
    expect([sheet.estimates.value.owner, ...sheet.estimates.value.shares]).toEqual([3401, 3300, 3300])
    sheet.setShare(1, '5x0')
    expect(sheet.shares.value[1]).toBe('50')
    expect(sheet.check.value.valid).toBe(true)
    sheet.setShare(0, '50')
    expect([sheet.check.value.valid, sheet.caption.value]).toEqual([false, '比例不合法'])
    expect(await sheet.create()).toBe(false)
    expect(splits.create).not.toHaveBeenCalled()
    sheet.setShare(0, '49')
    expect(await sheet.create()).toBe(true)
    expect(splits.create).toHaveBeenCalledWith('9', { version: 5, percents: [49, 50] })
    expect(toast.success).toHaveBeenCalledWith('已拆分，请把每一份分享给对应的大神')
    expect(orders.serviceOrderDetail).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['the card went out', { nickname: '小北' }, true, '已分享给 小北，对方会在私聊收到卡片'],
    ['a block kept the card back', { nickname: '' }, false, '已通知 阿北（私聊卡片因拉黑关系未发出）'],
  ])('shares a part: %s', async (_, invitee, cardSent, text) => {
    const { sheet, splits, toast } = setup({ split: slotted })
    splits.share.mockResolvedValueOnce({ plan: null, invitee, cardSent })
    await sheet.load()
    await sheet.share(sheet.plan.value.slots[0], { userId: 'u7', title: '阿北' })
    expect(splits.share).toHaveBeenCalledWith('9', 1, 'u7')
    expect(toast.success).toHaveBeenCalledWith(text)
  })

  it.each([
    ['a share in range', '33', [{ version: 5, percent: 33 }], null],
    ['past the owner share', '34', [], '比例需在 1%~33% 之间'],
    ['zero', '0', [], '比例需在 1%~33% 之间'],
  ])('"再分出一份": %s', async (_, input, sent, warning) => {
    const { sheet, splits, toast, asked } = setup({ split: slotted, input })
    await sheet.load()
    await sheet.addSlot()
    expect(asked[0]).toMatchObject({ message: '你现在拿 34%，分出去的比例从你这里扣。', placeholder: '填写这一份的比例，1~33', maxLength: 2 })
    expect(splits.addSlot.mock.calls.map((call) => call[1])).toEqual(sent)
    if (warning) expect(toast.error).toHaveBeenCalledWith(warning)
  })

  it('says so when the owner has nothing left to give', async () => {
    const { sheet, asked, toast } = setup({ split: { ...slotted, ownerPercent: 1.5 } })
    await sheet.load()
    expect(await sheet.addSlot()).toBe(false)
    expect([asked.length, toast.info.mock.calls[0][0]]).toEqual([0, '你自己剩下的比例不够再分了'])
  })

  it('runs one operation at a time and shows a refusal, then reloads quietly', async () => {
    const { sheet, splits, toast, orders } = setup({ split: slotted, fail: new ApiError('订单已更新，请刷新后重试', 409) })
    await sheet.load()
    let release
    splits.reclaim.mockImplementationOnce(() => new Promise((resolve, reject) => (release = () => reject(new ApiError('', 500)))))
    const first = sheet.reclaim(sheet.plan.value.slots[0])
    await vi.waitFor(() => expect(sheet.busy.value).toBe('reclaim'))
    expect(await sheet.cancelPlan()).toBe(false)
    release()
    expect(await first).toBe(false)
    expect(toast.error).toHaveBeenCalledWith('操作失败')
    expect(await sheet.cancelPlan()).toBe(false)
    expect(toast.error).toHaveBeenLastCalledWith('订单已更新，请刷新后重试')
    expect([sheet.loading.value, sheet.error.value, orders.serviceOrderDetail.mock.calls.length]).toEqual([false, '', 3])
  })
})

describe('the share dialog conversations', () => {
  const c2c = (n, time = n) => ({ id: `C2Cu${n}`, kind: 'c2c', userId: `u${n}`, title: `大神${n}`, sortTimeMs: time })

  it('reads at most five pages of a hundred, one-to-one chats with a user id, newest first', async () => {
    const pages = []
    const listPage = vi.fn(async (cursor, count) => {
      pages.push([cursor, count])
      const start = pages.length * 1000
      const list = Array.from({ length: count }, (_, i) => c2c(start + i))
      list.push({ id: 'GROUP1', kind: 'group', userId: '', title: '群', sortTimeMs: 1e12 }, { ...c2c(0), userId: '' })
      return { ok: true, list, nextCursor: `c${pages.length}`, finished: false }
    })
    const dialog = useSplitShareDialog({ listPage })
    await dialog.load()
    expect(pages).toEqual([
      ['', SHARE_PAGE_SIZE],
      ['c1', 100],
      ['c2', 100],
      ['c3', 100],
      ['c4', 100],
    ])
    expect(pages).toHaveLength(SHARE_PAGE_LIMIT)
    expect(dialog.rows.value).toHaveLength(500)
    expect(dialog.rows.value[0].userId).toBe('u5099')
    dialog.query.value = ' U3005 '
    expect(dialog.shown.value.map((row) => row.userId)).toEqual(['u3005'])
  })

  it('stops at the last page, and reports a list it could not read at all', async () => {
    const dialog = useSplitShareDialog({ listPage: async () => ({ ok: true, list: [c2c(1), c2c(2, 9)], nextCursor: '', finished: true }) })
    await dialog.load()
    expect(dialog.rows.value.map((row) => row.userId)).toEqual(['u2', 'u1'])
    const broken = useSplitShareDialog({ listPage: async () => ({ ok: false, list: [], nextCursor: '', finished: true }) })
    await broken.load()
    expect([broken.rows.value, broken.error.value]).toEqual([[], '暂时无法加载会话'])
  })

  it('searches titles and user ids alike', () => {
    const rows = [
      { userId: 'u1', haystack: '小北\nu1' },
      { userId: 'u22', haystack: 'north\nu22' },
    ]
    expect(filterCandidates(rows, '北').map((row) => row.userId)).toEqual(['u1'])
    expect(filterCandidates(rows, 'NORTH').map((row) => row.userId)).toEqual(['u22'])
    expect(filterCandidates(rows, '  ')).toBe(rows)
  })
})

describe('filtering the share candidates as the user types', () => {
  const rows = ['peer1', 'peer12', 'peer120', 'peer2', 'north'].map((userId) => ({ userId, haystack: `大神\n${userId}` }))
  const ids = (list) => list.map((row) => row.userId)

  it('answers what a fresh filter answers, typing on, erasing and switching lists', () => {
    const filter = createCandidateFilter()
    const other = rows.slice(3)
    for (const [list, query] of [
      [rows, 'p'],
      [rows, 'peer1'],
      [rows, 'PEER12'],
      [rows, 'peer1'],
      [rows, ''],
      [rows, 'peer12'],
      [other, 'peer12'],
      [other, 'peer'],
      [rows, 'peer120'],
      [rows, 'x'],
      [rows, 'xn'],
    ])
      expect(ids(filter(list, query)), `${query} over ${list.length}`).toEqual(ids(filterCandidates(list, query)))
  })

  it('searches only the last answer while the query grows', () => {
    const filter = createCandidateFilter()
    const watched = rows.map((row) => {
      let reads = 0
      return {
        userId: row.userId,
        get haystack() {
          reads += 1
          return row.haystack
        },
        reads: () => reads,
      }
    })
    filter(watched, 'peer1')
    filter(watched, 'peer12')
    // "north" and "peer2" were left out by "peer1": "peer12" never reads them again.
    expect(watched.map((row) => row.reads())).toEqual([2, 2, 2, 1, 1])
  })
})
