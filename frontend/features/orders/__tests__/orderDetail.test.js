// @vitest-environment node
// The detail sheet's reading of an order by side, and its reloads: newest load wins, the
// workbench hand-over, and the notice revision only while shown and idle.
import { describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import { useServiceOrderDetail } from '../composables/useServiceOrderDetail.js'
import { counterpartOf, disputeBlockOf, factsOf, frozenLine, groupEntryOf, headOf, proofsOf, reportTargetOf, requirementsOf } from '../orderDetail.js'
import { buyerRowOf, providerCardOf } from '../orderRows.js'
import { serviceOrderOf } from '../serviceOrderRecord.js'

const order = (raw = {}) =>
  serviceOrderOf({
    id: '42',
    orderNo: 'SO42',
    status: 'IN_SERVICE',
    viewerRole: 'PROVIDER',
    orderKind: 'COACHING',
    totalAmount: '30.00',
    providerIncomeAmount: '24.50',
    buyerUserId: '100',
    providerUserId: '200',
    customerName: '老板甲',
    masterName: '大神乙',
    ...raw,
  })
const proof = (kind, mine = true) => ({ kind, url: `https://cdn.test/${kind}.png`, mine })

describe('heading by side', () => {
  it.each([
    [{}, { title: '接单详情', status: '服务中', income: '预计到手 ¥24.50', amount: '订单 30.00 金豆' }],
    [{ viewerRole: 'BUYER' }, { title: '订单详情', status: '服务中', income: '', amount: '订单金额 30.00 金豆' }],
    [
      { viewerRole: '', status: 'HALL_OPEN' },
      { title: '接单详情', status: '可抢单' },
    ],
  ])('%j', (raw, expected) => {
    expect(headOf(order(raw))).toMatchObject(expected)
  })

  it.each([
    [{}, '老板', '老板甲', '举报老板', 'user', '100'],
    [{ viewerRole: 'BUYER' }, '接单大神', '大神乙', '举报大神', 'provider', '200'],
  ])('%j talks to and reports the other party', (raw, label, name, reportLabel, targetKind, target) => {
    const record = order(raw)
    expect(counterpartOf(record)).toMatchObject({ label, name })
    expect(reportTargetOf(record)).toMatchObject({ label: reportLabel, sceneType: 'ORDER', targetKind, targetPublicUserId: target, orderNo: 'SO42' })
  })
})

describe('proofs block', () => {
  it.each([
    ['provider before the start proof', {}, '还差「开局截图」', ['上传开局截图 0/9']],
    ['provider after the start proof', { proofs: [proof('LOGIN')] }, '还差「结单截图」', ['补传开局截图 1/9', '上传结单截图 0/9']],
    ['provider with 9 start pictures', { proofs: Array.from({ length: 9 }, () => proof('LOGIN')) }, '还差「结单截图」', ['上传结单截图 0/9']],
    ['buyer: no tiles', { viewerRole: 'BUYER', proofs: [proof('LOGIN', false)] }, '', []],
  ])('%s', (_, raw, missing, tiles) => {
    const block = proofsOf(order(raw))
    expect(block.missing).toBe(missing)
    expect(block.tiles.map((tile) => `${tile.text} ${tile.count}`)).toEqual(tiles)
  })

  it('says what to upload when there is nothing to show or add', () => {
    expect(proofsOf(order({ viewerRole: 'BUYER' })).empty).toBe('开始服务与完成服务时各上传截图，每类最多 9 张')
  })
})

describe('facts, dispute and group', () => {
  it('reads the frozen line, settlement for providers only, the review and the dispute sums', () => {
    const record = order({
      status: 'COMPLETED',
      settled: true,
      settledAmount: '24.50',
      settledAt: 1_700_000_000_000,
      rating: 5,
      reviewText: '很好',
      frozen: '1',
      frozenReason: '核对截图',
      dispute: { disputeNo: 'D1', status: 'RESOLVED', reason: '', buyerRefundAmount: '10.00', depositPenaltyAmount: '0' },
    })
    expect(frozenLine(record)).toBe('客服核查中，自动确认已暂停（核对截图）')
    const facts = Object.fromEntries(factsOf(record).map((row) => [row.label, row.value]))
    expect(facts).toMatchObject({ 结算金额: '¥24.50', 用户评价: '5 星 · 很好' })
    expect(factsOf({ ...record, viewerRole: 'BUYER' }).some((row) => row.label === '结算金额')).toBe(false)
    expect(disputeBlockOf(record).rows).toEqual([
      { label: '状态', value: '已裁定' },
      { label: '原因', value: '—' },
      { label: '退款', value: '10.00 金豆' },
    ])
  })

  it.each([
    ['a dispatched order in service', { orderSource: 'HOME_DISPATCH', groupChatId: 'g9', groupNo: 'G9' }, { joinFirst: false, groupId: 'g9' }, 'G9'],
    [
      'an external order for its buyer',
      { viewerRole: 'BUYER', orderSource: 'EXTERNAL_CHANNEL' },
      { joinFirst: true, pendingText: '订单群将在大神接单后建立' },
      '大神接单后建立',
    ],
    ['an ended order', { orderSource: 'HOME_DISPATCH', status: 'COMPLETED', groupChatId: 'g9' }, null, '订单已结束，订单群已解散'],
  ])('%s', (_, raw, entry, fact) => {
    const record = order(raw)
    if (entry === null) expect(groupEntryOf(record)).toBeNull()
    else expect(groupEntryOf(record)).toMatchObject(entry)
    expect(factsOf(record).find((row) => row.label === '订单群').value).toBe(fact)
  })
})

describe('detail reloads', () => {
  function setup({ visible = true, busy = false } = {}) {
    const revision = ref(3)
    const state = { visible, busy }
    const answers = []
    const repository = { serviceOrderDetail: vi.fn(() => new Promise((resolve, reject) => answers.push({ resolve, reject }))) }
    const redirect = vi.fn()
    const detail = useServiceOrderDetail({ orderId: () => '42', repository, revision, visible: () => state.visible, busy: () => state.busy, redirect })
    return { detail, revision, state, answers, repository, redirect }
  }

  it('applies only the newest answer and keeps the failure text', async () => {
    const { detail, answers } = setup()
    const first = detail.load()
    const second = detail.load()
    answers[1].resolve(order({ version: 2 }))
    answers[0].resolve(order({ version: 1 }))
    await Promise.all([first, second])
    expect(detail.order.value.version).toBe(2)
    const third = detail.load()
    answers[2].reject(new Error('订单不存在'))
    await third
    expect(detail.error.value).toBe('订单不存在')
    expect(detail.order.value.version).toBe(2)
  })

  it('hands an order customer-service viewer to the workbench', async () => {
    const { detail, answers, redirect } = setup()
    const loading = detail.load()
    answers[0].resolve(order({ viewerRole: 'ORDER_SERVICE' }))
    await loading
    expect(redirect).toHaveBeenCalledWith(expect.objectContaining({ id: '42' }))
    expect(detail.order.value).toBeNull()
  })

  it.each([
    ['shown and idle: at once', { visible: true, busy: false }, 1, 1],
    ['hidden: when shown again', { visible: false, busy: false }, 0, 1],
    ['busy: once settled', { visible: true, busy: true }, 0, 1],
  ])('a growing revision reloads %s', async (_, state, atOnce, afterwards) => {
    const { detail, revision, state: live, repository } = setup(state)
    revision.value = 4
    await nextTick()
    expect(repository.serviceOrderDetail).toHaveBeenCalledTimes(atOnce)
    revision.value = 4
    await nextTick()
    if (!atOnce) {
      Object.assign(live, { visible: true, busy: false })
      if (state.visible) detail.settled()
      else detail.shownAgain()
    }
    expect(repository.serviceOrderDetail).toHaveBeenCalledTimes(afterwards)
  })
})

describe("the buyer's note", () => {
  it('reaches the sheet, the provider card and the buyer row; none without one', () => {
    const noted = order({ buyerNote: '晚上九点后在线', viewerRole: 'PROVIDER' })
    expect(requirementsOf(noted).find((item) => item.label === '备注')?.value).toBe('晚上九点后在线')
    expect([providerCardOf(noted).note, buyerRowOf(noted).note]).toEqual(['备注：晚上九点后在线', '备注：晚上九点后在线'])
    const plain = order()
    expect(requirementsOf(plain).some((item) => item.label === '备注')).toBe(false)
    expect(providerCardOf(plain).note).toBe('')
  })
})
