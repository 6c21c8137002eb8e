// @vitest-environment node
// Split plans: planning rules, shares of an income in whole cents, the extra share's range,
// the owner's blocker and the member's guide, the order sheet's block, and the split calls.
import { describe, expect, it, vi } from 'vitest'
import { orderGuideFor, splitBlocker } from '../../orderGuides.js'
import { createOrderSplitRepository } from '../orderSplitRepository.js'
import {
  checkExtraShare,
  checkPlan,
  defaultShares,
  extraShareRange,
  partChoices,
  percentText,
  shareEstimates,
  shareInputText,
  shortPercentText,
  splitBlockOf,
  splitCaption,
  stalledLine,
} from '../orderSplits.js'
import { serviceOrderOf } from '../../serviceOrderRecord.js'

const at = (month, day, hours, minutes) => new Date(2026, month - 1, day, hours, minutes).getTime()
const slot = (slotNo, status, percent, extra = {}) => ({ slotNo, status, percent, ...extra })
const splitOrder = (split, fields = {}) =>
  serviceOrderOf({ id: '9', status: 'IN_SERVICE', viewerRole: 'PROVIDER', orderKind: 'COACHING', providerIncomeAmount: '100.01', split, ...fields })
const brief = (guide) => [guide.hint, guide.primary?.action ?? null, guide.secondary.map((entry) => `${entry.action}:${entry.label}`)]

describe('planning a split', () => {
  it.each([
    ['3 parts default to 33 + 33, the owner keeps 34', defaultShares(3), true, 34],
    ['50 + 49 leave 1 to the owner', [50, 49], true, 1],
    ['50 + 50 leave nothing', [50, 50], false, 0],
    ['98 is the cap of a share', [98], true, 2],
    ['99 is over the cap even with room left', [99], false, 1],
    ['0 is below the floor', [0, 30], false, 70],
    ['an empty field', ['', 30], false, 70],
    ['typed texts count as numbers', ['40', '20'], true, 40],
  ])('%s', (_, shares, valid, ownerPercent) => {
    expect(checkPlan(shares)).toMatchObject({ valid, ownerPercent })
  })

  it.each([
    ['unset', 0, [2, 3, 4, 5]],
    ['negative', -1, [2, 3, 4, 5]],
    ['3', 3, [2, 3]],
    ['above ten', 20, [2, 3, 4, 5, 6, 7, 8, 9, 10]],
  ])('part choices with maxParts %s', (_, maxParts, choices) => {
    expect(partChoices(maxParts)).toEqual(choices)
  })

  it('defaults each share to floor(100 / parts) and keeps two digits of a typing', () => {
    expect([defaultShares(2), defaultShares(7), defaultShares(10)]).toEqual([[50], Array(6).fill(14), Array(9).fill(10)])
    expect(['1a2', '123', ' 7 ', '-5'].map(shareInputText)).toEqual(['12', '12', '7', '5'])
  })

  it.each([
    ['a whole percent', 3300, '33%', '33%'],
    ['a half', 3350, '33.50%', '33.5%'],
    ['hundredths', 3333, '33.33%', '33.33%'],
    ['zero', 0, '0%', '0%'],
  ])('percent texts of %s', (_, bp, long, short) => {
    expect([percentText(bp), shortPercentText(bp)]).toEqual([long, short])
  })
})

describe('income shares in whole cents', () => {
  it.each([
    ['100.01 in 3 parts', 10001, [3300, 3300], { owner: 3401, shares: [3300, 3300] }],
    ['100.01 in halves', 10001, [5000], { owner: 5001, shares: [5000] }],
    ['odd hundredths of a percent', 999, [3333, 3333], { owner: 335, shares: [332, 332] }],
    ['no income', 0, [5000], { owner: 0, shares: [0] }],
  ])('%s add up to the income exactly', (_, income, sharesBp, expected) => {
    const estimates = shareEstimates(income, sharesBp)
    expect(estimates).toEqual(expected)
    expect(estimates.owner + estimates.shares.reduce((a, b) => a + b, 0)).toBe(income)
  })
})

describe('"再分出一份"', () => {
  it.each([
    ['an owner with 34% may give 1 to 33', 3400, '33', 33],
    ['the top of the range', 3400, '34', null],
    ['nothing', 3400, '', null],
    ['not a number', 3400, '1x', null],
    ['a fraction of an owner share rounds down', 3450, '33', 33],
    ['an owner with 1% has nothing to give', 100, '1', null],
  ])('%s', (_, ownerBp, typed, accepted) => {
    expect(checkExtraShare(typed, extraShareRange(ownerBp))).toBe(accepted)
  })

  it('reports the range the prompt names', () => {
    expect(extraShareRange(3400)).toEqual({ min: 1, max: 33 })
    expect(extraShareRange(150).max).toBe(0)
  })
})

describe("the owner's blocker and the member's guide", () => {
  const owner = (slots, extra = {}) => ({ viewerRole: 'OWNER', proofTimeoutHours: 0, slots, ...extra })
  const done = { startProof: true, finishProof: true }
  const member = { member: { nickname: '小北' } }

  it.each([
    ['ACCEPTED with an open part', 'ACCEPTED', [slot(1, 'ACCEPTED', 20, done), slot(2, 'INVITED', 20)], '拆分的订单还有 1 份没被接受，全部接受后才能开始'],
    ['ACCEPTED with every part in', 'ACCEPTED', [slot(1, 'ACCEPTED', 20)], null],
    ['IN_SERVICE with an open part', 'IN_SERVICE', [slot(1, 'OPEN', 20)], '还有 1 份没人接受，收回或等对方接受后才能结单'],
    [
      'a stalled member',
      'IN_SERVICE',
      [slot(1, 'ACCEPTED', 20, { ...member, stalledReclaimable: true })],
      '「小北」超时没传开始截图，可在下方拆单分成里收回这份后再结单',
    ],
    [
      'a member who started',
      'IN_SERVICE',
      [slot(1, 'ACCEPTED', 20, { ...member, startProof: true })],
      '等「小北」完成服务并上传完单截图后才能结单，长时间没有完成请联系客服',
    ],
    [
      'a nameless member, timeout 1 hour when unset',
      'IN_SERVICE',
      [slot(1, 'ACCEPTED', 20)],
      '等「分份成员」上传开始和完单截图后才能结单（超过 1 小时仍未传开始截图可收回）',
    ],
    ['all proofs in', 'IN_SERVICE', [slot(1, 'ACCEPTED', 20, done)], null],
  ])('%s', (_, status, slots, blocker) => {
    expect(splitBlocker(splitOrder(owner(slots), { status }))).toBe(blocker)
  })

  it("holds back the owner's start and submit in the guide", () => {
    const waiting = splitOrder(owner([slot(1, 'INVITED', 20)]), { status: 'ACCEPTED' })
    expect(orderGuideFor(waiting).primary).toBeNull()
    const mine = [
      { kind: 'LOGIN', url: 'https://x.example/a.png' },
      { kind: 'FINISH', url: 'https://x.example/b.png' },
    ]
    const ready = splitOrder(owner([slot(1, 'ACCEPTED', 20, done)]), { proofs: mine })
    expect(orderGuideFor(ready).primary?.action).toBe('SUBMIT')
  })

  const memberPlan = (status, extra = {}) => ({
    viewerRole: 'MEMBER',
    viewerSlotNo: 2,
    viewerSlotStatus: status,
    slots: [slot(2, status, 33.5, { amount: '12.34' })],
    ...extra,
  })
  const startProof = [{ kind: 'LOGIN', url: 'https://x.example/a.png' }]

  it.each([
    ['invited while serving', 'INVITED', 'ACCEPTED', {}, ['接受后需上传自己的开始和完单截图，收入按 33.50% 分成', 'SPLIT_ACCEPT', ['SPLIT_REJECT:拒绝']]],
    ['invited after submitting', 'INVITED', 'SUBMITTED', {}, ['订单已提交完成或已结束，这份邀请已失效', null, []]],
    ['accepted without a start picture', 'ACCEPTED', 'ACCEPTED', {}, ['你的开局截图还没传', 'PROOF', ['SPLIT_REJECT:退出分份']]],
    ['accepted and ready', 'ACCEPTED', 'ACCEPTED', { proofs: startProof }, ['已就绪，等主接单人开始服务', null, ['SPLIT_REJECT:退出分份']]],
    ['in service, the finish missing', 'ACCEPTED', 'IN_SERVICE', { proofs: startProof }, ['你的结单截图还没传', 'PROOF', []]],
    ['completed and settled', 'ACCEPTED', 'COMPLETED', { settled: true }, ['订单已完成，你分到 ¥12.34', null, []]],
    ['completed, not settled', 'ACCEPTED', 'COMPLETED', {}, ['订单已完成', null, []]],
    ['another state', 'ACCEPTED', 'SUBMITTED', {}, ['待老板确认', null, []]],
  ])('member: %s', (_, slotStatus, status, fields, expected) => {
    expect(brief(orderGuideFor(splitOrder(memberPlan(slotStatus), { viewerRole: 'MEMBER', status, ...fields })))).toEqual(expected)
  })
})

describe("the order sheet's split block and captions", () => {
  it('lists the owner and each part with its income share, proofs and the stalled reclaim', () => {
    const block = splitBlockOf(
      splitOrder({
        viewerRole: 'OWNER',
        ownerPercent: '34',
        owner: { nickname: '阿南' },
        editable: true,
        slots: [
          slot(1, 'ACCEPTED', 33, { member: { nickname: '小北' }, startProof: false, stalledReclaimable: true }),
          slot(2, 'ACCEPTED', 33, { startProof: false, stalledReclaimableAt: '2026-03-05 09:07:00' }),
        ],
      }),
    )
    expect(block.summary).toBe('全部已接受')
    expect(block.owner).toEqual({ label: '阿南（主接单）', percent: '34%' })
    expect(block.slots.map((entry) => [entry.label, entry.share, entry.state, entry.reclaimable])).toEqual([
      ['小北（第 1 份）', '33% · ¥33.00', '开始截图未传 · 完单截图未传', true],
      ['第 2 份', '33% · ¥33.00', '开始截图未传 · 完单截图未传', false],
    ])
    expect(block.slots[1].stalled).toMatch(/^3-5 \d\d:07 后仍未传开始截图可收回$/)
    expect(block.manage).toBe('管理拆分')
  })

  it.each([
    ['a member', { viewerRole: 'MEMBER', viewerSlotNo: 2, slots: [slot(2, 'INVITED', 20)] }, 'PROVIDER', '我是第 2 份'],
    ['an owner who may split', { viewerRole: 'OWNER', canCreate: true, slots: [] }, 'PROVIDER', ''],
    ['an owner who may not', { viewerRole: 'OWNER', slots: [] }, 'PROVIDER', null],
    ['the buyer', { viewerRole: 'OWNER', canCreate: true, slots: [slot(1, 'OPEN', 20)] }, 'BUYER', null],
  ])('shows for %s', (_, split, viewerRole, summary) => {
    const block = splitBlockOf(splitOrder(split, { viewerRole }))
    expect(block === null ? null : block.summary).toBe(summary)
  })

  it.each([
    ['in service', { inService: true, slots: [slot(1, 'ACCEPTED', 20)] }, null, '全部已接受'],
    ['before the start', { slots: [slot(1, 'ACCEPTED', 20)] }, null, '全部已接受，可以开始服务'],
    ['two open', { slots: [slot(1, 'OPEN', 20), slot(2, 'INVITED', 20)] }, null, '还有 2 份未接受'],
    ['planning', { slots: [] }, { valid: true, ownerPercent: 34 }, '你自己拿 34%'],
    ['an invalid plan', { slots: [] }, { valid: false, ownerPercent: 0 }, '比例不合法'],
  ])('caption %s', (_, split, planning, caption) => {
    expect(splitCaption(splitOrder(split).split, planning)).toBe(caption)
  })

  it('reads the stalled line', () => {
    expect(stalledLine({ stalledReclaimable: true })).toBe('超时未传开始截图，可收回这份')
    expect(stalledLine({ stalledReclaimable: false, stalledReclaimableAt: at(12, 1, 8, 5) })).toBe('12-1 08:05 后仍未传开始截图可收回')
    expect(stalledLine({ stalledReclaimable: false, stalledReclaimableAt: null })).toBe('')
  })
})

describe('the split calls', () => {
  const ok = (data) => ({ data: { code: 200, msg: '', data } })
  const fakeApi = (data = null) => {
    const calls = []
    return { calls, post: vi.fn(async (path, body) => (calls.push([path, body]), ok(data))) }
  }

  it('refuses bad ids and slot numbers before any request', async () => {
    const api = fakeApi()
    const splits = createOrderSplitRepository(api)
    await expect(splits.create('9/../x', { version: 1, percents: [50] })).rejects.toThrow('创建拆分方案失败')
    await expect(splits.share('9', '1/../2', 'u2')).rejects.toThrow('分享分份失败')
    await expect(splits.reclaimStalled('9', -1)).rejects.toThrow('收回分份失败')
    expect(api.calls).toEqual([])
  })

  it('sends each operation to its route', async () => {
    const api = fakeApi({ plan: { orderId: '9', slots: [] }, invitee: { nickname: '小北' }, cardSent: false })
    const splits = createOrderSplitRepository(api)
    await splits.create('9', { version: 3, percents: [33, 33] })
    const answer = await splits.share('9', 1, 'u2')
    await splits.reclaim('9', 1)
    await splits.reclaimStalled('9', 2)
    await splits.addSlot('9', { version: 4, percent: 10 })
    await splits.cancel('9')
    expect(answer).toMatchObject({ invitee: { nickname: '小北' }, cardSent: false })
    expect(api.calls).toEqual([
      ['/app/order-splits/9', { version: 3, percents: [33, 33] }],
      ['/app/order-splits/9/slots/1/share', { inviteePublicUserId: 'u2' }],
      ['/app/order-splits/9/slots/1/reclaim', {}],
      ['/app/order-splits/9/slots/2/reclaim-stalled', {}],
      ['/app/order-splits/9/slots', { version: 4, percent: 10 }],
      ['/app/order-splits/9/cancel', {}],
    ])
  })
})
