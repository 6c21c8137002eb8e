// @vitest-environment node
// What the workbench reads off its records: chips and source labels, the progress list
// built from an order's times, first-handling durations, row hints and banners.
import { describe, expect, it } from 'vitest'
import {
  detailBanners,
  firstHandlingText,
  progressOf,
  rowHint,
  sourceLabel,
  splitMemberLine,
  splitOwnerLine,
  staffStatusChip,
  workbenchOrderOf,
} from '../workbenchRecords.js'

const order = (fields = {}) => workbenchOrderOf({ id: '7', status: 'HALL_OPEN', ...fields })

describe('workbench labels', () => {
  it.each([
    ['PENDING_DISPATCH', '待我处理', 'attention'],
    ['pending_payment', '待支付', 'attention'],
    ['HALL_OPEN', '大厅待抢', 'waiting'],
    ['SUBMITTED', '待确认', 'active'],
    ['REVIEW', '待评价', 'success'],
    ['DISPUTE', '纠纷中', 'danger'],
    ['REFUNDED', '已退款', 'closed'],
    ['SOMETHING_NEW', '处理中', 'unknown'],
    ['', '处理中', 'unknown'],
  ])('chips %s as %s (%s)', (status, label, tone) => {
    expect(staffStatusChip(status)).toEqual({ label, tone })
  })

  it.each([
    ['HOME_SELF', '首页自助下单'],
    ['cs_entry', '客服录单'],
    ['EXTERNAL_CHANNEL', '外部渠道'],
    ['PRIVATE_CHAT_PACKAGE', '私聊套餐'],
    ['PARTNER_API', 'PARTNER_API'],
    ['', ''],
  ])('labels the source %s as %s', (source, label) => {
    expect(sourceLabel(source)).toBe(label)
  })

  it.each([
    [null, '—'],
    [0, '—'],
    [-5, '—'],
    [59, '59 秒'],
    [60, '1 分'],
    [61, '1 分 1 秒'],
    [3600, '60 分'],
  ])('shows a first handling of %s seconds as %s', (seconds, text) => {
    expect(firstHandlingText(seconds)).toBe(text)
  })

  it('hints a frozen order by its reason before its status', () => {
    expect(rowHint(order({ frozen: '1', frozenReason: '' }))).toBe('已冻结：人工核查中')
    expect(rowHint(order({ frozen: '0', status: 'PENDING_DISPATCH' }))).toBe('新订单派给你了，核对需求后发布到接单大厅')
    expect(rowHint(order({ status: 'REVIEW' }))).toBe('点击查看详情')
  })

  it('bans the refund, the dispatch deadline and the freeze together', () => {
    const banners = detailBanners(order({ status: 'PENDING_DISPATCH', externalRefundPending: true, frozen: '1', csDispatchDeadline: null }))
    expect(banners.map((banner) => banner.text)).toEqual([
      '渠道款项还没退：请到渠道后台原路退款，完成后点「确认已在渠道退款」',
      '新订单派给你了：核对需求后发布到接单大厅',
      '已冻结：人工核查中，自动确认与各类超时已暂停',
    ])
    const timed = detailBanners(order({ status: 'PENDING_DISPATCH', csDispatchDeadline: '2026-12-15 20:30:00' }))
    expect(timed[0].text).toMatch(/^新订单派给你了：核对需求后发布到接单大厅（\d\d-\d\d \d\d:\d\d 前未发布将由系统代发布）$/)
  })
})

describe('the progress list', () => {
  it('lists the events newest first, leaving out those without a time', () => {
    const events = [
      { title: 'a', time: '2026-12-15 10:00:00' },
      { title: 'b', time: '' },
      { title: 'c', time: '2026-12-15 12:00:00' },
    ]
    expect(progressOf(order({ events })).map((entry) => entry.title)).toEqual(['c', 'a'])
  })

  it.each([
    [
      'a manual grab of a frozen order',
      {
        payTime: '2026-12-15 10:05:00',
        hallPublishTime: '2026-12-15 10:20:00',
        grabTime: '2026-12-15 10:30:00',
        frozen: '1',
        frozenReason: '核查',
        frozenTime: '2026-12-15 11:00:00',
      },
      ['订单冻结', '大神抢单成功', '发布到接单大厅', '买家已付款', '创建订单'],
    ],
    ['a system assignment', { grabSource: 'AUTO', grabTime: '2026-12-15 10:30:00' }, ['系统派给大神', '创建订单']],
    ['an order with only its creation', {}, ['创建订单']],
    ['an unfrozen order with a stale freeze time', { frozen: '0', frozenTime: '2026-12-15 11:00:00' }, ['创建订单']],
  ])('builds it from the times for %s', (_, fields, titles) => {
    const built = progressOf(order({ createTime: '2026-12-15 10:00:00', orderSource: 'EXTERNAL_CHANNEL', masterName: '阿杰', ...fields }))
    expect(built.map((entry) => entry.title)).toEqual(titles)
    expect(built.at(-1).description).toBe('外部渠道')
  })
})

describe('the workbench order record', () => {
  it('needs an id and reads frozen from the text "1"', () => {
    expect(() => workbenchOrderOf({ status: 'HALL_OPEN' })).toThrow('订单主键 格式异常')
    expect(order({ frozen: '1' }).frozen).toBe(true)
    expect(order({ frozen: '0' }).frozen).toBe(false)
    expect(order({ masterAvatar: 'javascript:alert(1)' }).masterAvatar).toBe('')
  })
})

describe('split lines', () => {
  it('reads shares with decimals and keeps the amounts as sent', () => {
    const { split } = order({
      split: {
        allAccepted: false,
        members: [
          { slotNo: null, owner: true, status: 'ACCEPTED', percent: 33.5, amount: '33.51' },
          { slotNo: 1, status: 'INVITED', percent: '33.25', amount: '33.25' },
          { slotNo: 2, status: 'OPEN', percent: '33', amount: null },
        ],
      },
    })
    const [owner, invited, open] = split.members
    expect(splitOwnerLine(owner)).toBe('主接单 · 33.5%')
    expect(splitMemberLine(invited)).toBe('第 1 份 · 待对方接受 · 33.25%')
    expect(splitMemberLine(open)).toBe('第 2 份 · 待分享 · 33%')
    expect([owner.amount, open.amount]).toEqual(['33.51', null])
  })
})
