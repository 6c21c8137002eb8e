// @vitest-environment node
// The order's rules as each side sees them: labels and tones, guides, proof kinds and room, times.
import { describe, expect, it } from 'vitest'
import { buyerGuide, orderGuideFor, providerGuide } from '../orderGuides.js'
import { orderStatusLabel, orderStatusTone, statusLabel, statusTone } from '../orderLabels.js'
import { monthDayTime } from '../orderTimes.js'
import { addableProofKinds, isCompanionOrder, missingProofKind, proofRoom } from '../proofKinds.js'
import { serviceOrderOf } from '../serviceOrderRecord.js'

const order = (fields = {}) => serviceOrderOf({ id: '1', status: 'ACCEPTED', ...fields })
const proof = (kind, mine = true) => ({ kind, url: 'https://x.example/p.png', mine })
const proofs = (kind, count) => Array.from({ length: count }, () => proof(kind))
const at = (month, day, hours, minutes) => new Date(2026, month - 1, day, hours, minutes).getTime()
const brief = (guide) => [guide.hint, guide.primary?.action ?? null, guide.secondary.map((entry) => entry.action)]

describe('labels and tones by side', () => {
  it.each([
    ['PENDING_PAYMENT', '待支付', '待支付', 'waiting', 'danger'],
    ['PENDING_DISPATCH', '待客服安排', '待客服安排', 'waiting', 'danger'],
    ['HALL_OPEN', '匹配大神中', '可抢单', 'waiting', 'attention'],
    ['WAITING_ACCEPT', '待大神接单', '待接单', 'waiting', 'danger'],
    ['ACCEPTED', '已接单', '待开始', 'active', 'attention'],
    ['IN_SERVICE', '服务中', '服务中', 'active', 'attention'],
    ['SUBMITTED', '待确认', '待老板确认', 'attention', 'waiting'],
    ['REVIEW', '待评价', '待评价', 'attention', 'review'],
    ['COMPLETED', '已完成', '已完成', 'success', 'success'],
    ['DISPUTE', '纠纷中', '纠纷中', 'danger', 'danger'],
    ['CANCELLED', '已取消', '已取消', 'closed', 'closed'],
    ['REFUNDED', '已退款', '已退款', 'closed', 'closed'],
    ['SOMETHING_NEW', '处理中', '处理中', 'closed', 'closed'],
  ])('%s', (status, buyerLabel, providerLabel, buyerTone, providerTone) => {
    expect([statusLabel(status, 'buyer'), statusLabel(status, 'provider')]).toEqual([buyerLabel, providerLabel])
    expect([statusTone(status, 'buyer'), statusTone(status, 'provider')]).toEqual([buyerTone, providerTone])
  })

  it.each([
    ['a provider', { viewerRole: 'PROVIDER', status: 'ACCEPTED' }, '待开始', 'attention'],
    ['a split member', { viewerRole: 'member', status: 'SUBMITTED' }, '待老板确认', 'waiting'],
    ['nobody yet on a hall order', { viewerRole: '', status: 'HALL_OPEN' }, '可抢单', 'attention'],
    ['the buyer of a hall order', { viewerRole: 'BUYER', status: 'HALL_OPEN' }, '匹配大神中', 'waiting'],
    ['nobody on another state', { viewerRole: '', status: 'ACCEPTED' }, '已接单', 'active'],
  ])('the side of %s', (_, fields, label, tone) => {
    const record = order(fields)
    expect([orderStatusLabel(record), orderStatusTone(record)]).toEqual([label, tone])
  })
})

describe('the buyer guide', () => {
  const payBy = at(3, 5, 9, 7)
  it.each([
    [
      'PENDING_PAYMENT with a deadline',
      { status: 'PENDING_PAYMENT', payDeadline: payBy },
      ['请在 03-05 09:07 前完成支付，超时订单将自动关闭', 'PAY', ['CANCEL']],
    ],
    ['PENDING_PAYMENT without', { status: 'PENDING_PAYMENT' }, ['付款后订单才会派给大神', 'PAY', ['CANCEL']]],
    ['PENDING_DISPATCH', { status: 'PENDING_DISPATCH' }, ['客服正在为你匹配大神，请耐心等待', null, ['CANCEL']]],
    ['HALL_OPEN with a deadline', { status: 'HALL_OPEN', viewerRole: 'BUYER', hallDeadline: payBy }, ['03-05 09:07 前可抢，超时可能取消', null, ['CANCEL']]],
    ['HALL_OPEN without', { status: 'HALL_OPEN', viewerRole: 'BUYER' }, ['正在等待大神接单', null, ['CANCEL']]],
    ['WAITING_ACCEPT', { status: 'WAITING_ACCEPT' }, ['等待大神接单，超时未接会自动退款', null, ['CANCEL']]],
    ['ACCEPTED', { status: 'ACCEPTED' }, ['大神已接单，等待开始服务', null, ['DISPUTE']]],
    ['IN_SERVICE capped progress', { status: 'IN_SERVICE', progress: 130 }, ['大神正在服务，进度 100%', null, ['DISPUTE']]],
    ['IN_SERVICE some progress', { status: 'IN_SERVICE', progress: 40 }, ['大神正在服务，进度 40%', null, ['DISPUTE']]],
    ['IN_SERVICE no progress', { status: 'IN_SERVICE', progress: 0 }, ['订单进行中', null, ['DISPUTE']]],
    ['SUBMITTED', { status: 'SUBMITTED' }, ['大神已提交完成凭证，请核对后确认', 'CONFIRM', ['DISPUTE']]],
    ['SUBMITTED frozen', { status: 'SUBMITTED', frozen: '1' }, ['订单客服核查中，自动确认已暂停；核对无误可手动确认', 'CONFIRM', ['DISPUTE']]],
    ['DISPUTE cancellable', { status: 'DISPUTE', dispute: { status: 'OPEN', canCancel: true } }, ['纠纷已提交，等待平台处理', null, ['CANCEL_DISPUTE']]],
    ['DISPUTE resolved', { status: 'DISPUTE', dispute: { status: 'RESOLVED', decisionReason: '部分退款' } }, ['部分退款', null, []]],
    ['DISPUTE resolved, no reason', { status: 'DISPUTE', dispute: { status: 'RESOLVED' } }, ['纠纷已裁定', null, []]],
    ['DISPUTE unknown', { status: 'DISPUTE', dispute: { status: 'ODD' } }, ['纠纷处理中，客服会联系你', null, []]],
    ['CANCELLED', { status: 'CANCELLED' }, ['订单已取消，款项已原路退回', null, []]],
    ['REFUNDED', { status: 'REFUNDED' }, ['订单已退款', null, []]],
    ['another state', { status: 'LIMBO' }, ['订单状态更新中', null, []]],
  ])('%s', (_, fields, expected) => {
    expect(brief(buyerGuide(order(fields)))).toEqual(expected)
  })

  // The after-sale window closes exactly at its deadline.
  const deadline = at(6, 1, 12, 0)
  it.each([
    ['REVIEW, a millisecond before', 'REVIEW', deadline - 1, ['订单已结算，评价一下本次服务', 'REVIEW', ['DISPUTE']]],
    ['REVIEW, at the deadline', 'REVIEW', deadline, ['订单已结算，评价一下本次服务', 'REVIEW', []]],
    ['COMPLETED, a millisecond before', 'COMPLETED', deadline - 1, ['已完成，你的评分 4 星，06-01 12:00 前可申请售后', null, ['DISPUTE']]],
    ['COMPLETED, at the deadline', 'COMPLETED', deadline, ['已完成，你的评分 4 星', null, []]],
  ])('%s', (_, status, now, expected) => {
    const guide = buyerGuide(order({ status, afterSaleDeadline: deadline, reviewed: true, rating: 4 }), { now })
    expect(brief(guide)).toEqual(expected)
    if (expected[2].length) expect(guide.secondary[0].label).toBe('申请售后')
  })

  it('says only "订单已完成" without a rating or window', () => {
    expect(buyerGuide(order({ status: 'COMPLETED', reviewed: true, rating: 0 })).hint).toBe('订单已完成')
  })
})

describe('the provider guide', () => {
  const coaching = { viewerRole: 'PROVIDER', orderKind: 'COACHING' }
  it.each([
    ['PENDING_PAYMENT', { status: 'PENDING_PAYMENT', payDeadline: at(1, 2, 3, 4) }, ['等待老板付款，01-02 03:04 前未付款订单将自动关闭', null, []]],
    ['PENDING_PAYMENT without deadline', { status: 'PENDING_PAYMENT' }, ['老板还没付款，支付后会自动通知你', null, []]],
    ["HALL_OPEN, not yet anyone's", { status: 'HALL_OPEN', viewerRole: '' }, ['先到先得，抢到即归你', 'GRAB', []]],
    ['PENDING_DISPATCH', { status: 'PENDING_DISPATCH' }, ['客服正在安排大神，暂无需操作', null, []]],
    ['WAITING_ACCEPT', { status: 'WAITING_ACCEPT' }, ['老板已付款，等待你接单', 'ACCEPT', ['REJECT']]],
    ['ACCEPTED without the start proof', { status: 'ACCEPTED' }, ['已接单，记得上传开局截图', 'START', ['PROOF', 'DISPUTE']]],
    ['ACCEPTED with it', { status: 'ACCEPTED', proofs: [proof('LOGIN')] }, ['已接单，开始服务后上传结单截图', 'START', ['DISPUTE']]],
    ['IN_SERVICE missing the start', { status: 'IN_SERVICE' }, ['开局截图还没传', 'PROOF', ['DISPUTE']]],
    ['IN_SERVICE missing the finish', { status: 'IN_SERVICE', proofs: [proof('LOGIN')] }, ['结单截图还没传', 'PROOF', ['DISPUTE']]],
    [
      'IN_SERVICE with both',
      { status: 'IN_SERVICE', proofs: [proof('LOGIN'), proof('FINISH')] },
      ['开始和完成凭证已齐，提交给老板确认', 'SUBMIT', ['DISPUTE']],
    ],
    ['SUBMITTED', { status: 'SUBMITTED', autoConfirmTime: at(12, 31, 23, 59) }, ['待老板核对，12-31 23:59 前未处理将自动确认', null, ['DISPUTE']]],
    ['SUBMITTED without a time', { status: 'SUBMITTED' }, ['待老板核对，超时将自动确认并结算', null, ['DISPUTE']]],
    ['SUBMITTED frozen', { status: 'SUBMITTED', frozen: '1' }, ['订单客服核查中，自动确认已暂停', null, ['DISPUTE']]],
    ['REVIEW', { status: 'REVIEW' }, ['款项已结算，等老板评价', null, []]],
    ['COMPLETED settled', { status: 'COMPLETED', settled: true, settledAmount: '36.5', giftName: '火箭' }, ['订单已完成，已结算 ¥36.50', null, []]],
    ['COMPLETED with a gift', { status: 'COMPLETED', settled: true, settledAmount: '0', giftName: '火箭' }, ['订单已完成，收到 火箭', null, []]],
    ['COMPLETED', { status: 'COMPLETED' }, ['订单已完成', null, []]],
    ['DISPUTE rejected', { status: 'DISPUTE', dispute: { status: 'REJECTED', canCancel: '1' } }, ['纠纷已驳回，订单已恢复', null, ['CANCEL_DISPUTE']]],
    ['CANCELLED', { status: 'CANCELLED' }, ['订单已取消，款项已原路退回', null, []]],
  ])('%s', (_, fields, expected) => {
    expect(brief(orderGuideFor(order({ ...coaching, ...fields })))).toEqual(expected)
  })

  it('a split blocker replaces the hint and holds back the primary action', () => {
    const blocker = '拆分的订单还有 1 份没被接受，全部接受后才能开始'
    expect(brief(providerGuide(order({ ...coaching, status: 'ACCEPTED' }), { splitBlocker: blocker }))).toEqual([blocker, null, ['PROOF', 'DISPUTE']])
    const ready = order({ ...coaching, status: 'IN_SERVICE', proofs: [proof('LOGIN'), proof('FINISH')] })
    expect(brief(providerGuide(ready, { splitBlocker: blocker }))).toEqual([blocker, null, ['DISPUTE']])
  })

  it("counts only the viewer's own proofs", () => {
    const theirs = order({ ...coaching, status: 'IN_SERVICE', proofs: [proof('LOGIN', false)] })
    expect(missingProofKind(theirs)).toBe('LOGIN')
  })
})

describe('companion or coaching, and proof room', () => {
  it.each([
    ['COACHING with a START proof', 'COACHING', [proof('START')], false],
    ['BOOST', 'BOOST', [], false],
    ['TRAINING', 'TRAINING', [], false],
    ['PLAY with a LOGIN proof', 'PLAY', [proof('LOGIN')], true],
    ['ACCOMPANY', 'accompany', [], true],
    ['no kind, an END proof', '', [proof('END')], true],
    ['no kind, a LOGIN proof', '', [proof('LOGIN')], false],
    ['no kind, no proofs', '', [], false],
  ])('%s', (_, orderKind, list, companion) => {
    expect(isCompanionOrder(order({ orderKind, proofs: list }))).toBe(companion)
  })

  it.each([
    ['the 9th start picture passes', 8, 1, { ok: true, room: 1, message: '' }],
    ['a 10th is refused', 9, 1, { ok: false, room: 0, message: '开黑截图已传满 9 张' }],
    ['more than the room left', 6, 4, { ok: false, room: 3, message: '开黑截图最多 9 张，还能再传 3 张' }],
  ])('%s', (_, already, picked, expected) => {
    const record = order({ orderKind: 'COMPANION', status: 'IN_SERVICE', proofs: proofs('START', already) })
    expect(proofRoom(record, 'START', picked)).toEqual(expected)
  })

  it.each([
    ['ACCEPTED, nothing yet', 'ACCEPTED', [], ['LOGIN']],
    ['IN_SERVICE after the start', 'IN_SERVICE', [proof('LOGIN')], ['LOGIN', 'FINISH']],
    ['a full start group', 'IN_SERVICE', proofs('LOGIN', 9), ['FINISH']],
    ['a finish proof closes the start', 'IN_SERVICE', [proof('LOGIN'), proof('FINISH')], ['FINISH']],
    ['SUBMITTED', 'SUBMITTED', [proof('LOGIN')], []],
  ])('addable kinds: %s', (_, status, list, kinds) => {
    expect(addableProofKinds(order({ orderKind: 'COACHING', status, proofs: list }))).toEqual(kinds)
  })
})

describe('the record and times', () => {
  it('formats month-day times with two digits each', () => {
    expect(monthDayTime(at(1, 2, 3, 4))).toBe('01-02 03:04')
    expect(monthDayTime(at(11, 30, 23, 45))).toBe('11-30 23:45')
    expect(monthDayTime(null)).toBe('')
  })

  it('keeps amounts in whole cents and refuses a record without its key', () => {
    const record = serviceOrderOf({
      id: 7,
      totalAmount: '88.88',
      settledAmount: '1.005',
      frozen: '0',
      rating: 9,
      proofs: [{ kind: 'end', url: 'javascript:x' }],
    })
    expect([record.totalCents, record.settledCents, record.frozen, record.rating]).toEqual([8888, 101, false, null])
    expect(record.proofs[0]).toMatchObject({ kind: 'END', url: '', mine: true })
    expect(() => serviceOrderOf({ status: 'ACCEPTED' })).toThrow('订单主键')
  })
})
