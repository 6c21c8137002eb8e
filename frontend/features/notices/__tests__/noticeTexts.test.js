// @vitest-environment node
// What a notice card shows: shortened numbers in the order number and the content, the
// action label, the domain words and the time.
import { describe, expect, it } from 'vitest'
import { businessNotice } from '../businessNoticeRepository.js'
import { actionLabel, domainColor, domainLabel, interactionLabel, noticeTime, shortNumber, shortenedContent, shownOrderNumber } from '../noticeTexts.js'

const notice = (fields) => businessNotice({ id: '1', ...fields })

describe('notice texts', () => {
  it.each([
    ['a number of 10 characters stays', ' SO12345678 ', 'SO12345678'],
    ['an 11-character one keeps its last 6', 'SO123456789', '…456789'],
    ['nothing stays nothing', '  ', ''],
  ])('short number: %s', (_, value, shown) => expect(shortNumber(value)).toBe(shown))

  it.each([
    ['one short number', 'A1', 'A1'],
    ['a short part and a long number joined by "·"', 'G12 ·SO202603010000001', 'G12 · …000001'],
    ['empty parts dropped', '·SO202603010000002··', '…000002'],
    ['none', '', ''],
  ])('shown order number: %s', (_, bizNo, shown) => expect(shownOrderNumber(bizNo)).toBe(shown))

  it.each([
    ['two capitals and 15 digits', '订单SO202603010000123已支付', '订单…000123已支付'],
    ['two of them', 'SO123456789012 与 DP998877665544332', '…789012 与 …544332'],
    ['11 digits stay', '订单SO12345678901', '订单SO12345678901'],
    ['three capitals are no order number', 'XSO123456789012345', 'XSO123456789012345'],
    ['lower-case stays', 'so123456789012345', 'so123456789012345'],
  ])('content: %s', (_, content, shown) => expect(shortenedContent(content)).toBe(shown))

  it.each([
    ['a contract target first', { targetType: 'hr_contract', bizType: 'DISPUTE_OPENED', domain: 'HR' }, '查看合同'],
    ['a dispute', { targetType: 'ORDER_DETAIL', bizType: 'dispute_opened', domain: 'ORDER' }, '查看纠纷'],
    ['the HR domain', { targetType: 'ORDER_DETAIL', domain: 'hr' }, '查看进度'],
    ['the report domain', { targetType: 'ORDER_DETAIL', domain: 'REPORT' }, '查看详情'],
    ['an order target', { targetType: 'PROVIDER_ORDER_LIST', domain: 'ORDER' }, '查看订单'],
    ['anything else', { targetType: 'MEMBER_CENTER', domain: 'ORDER' }, '查看详情'],
  ])('action label: %s', (_, fields, label) => expect(actionLabel(notice(fields))).toBe(label))

  it('names and colours the domains, the interaction kinds and the time', () => {
    expect(['HR', 'REPORT', 'ORDER', ''].map((domain) => [domainLabel(domain), domainColor(domain)])).toEqual([
      ['大神入驻', '#8B5CF6'],
      ['举报处理', '#F59E0B'],
      ['服务订单', '#2F80ED'],
      ['服务订单', '#2F80ED'],
    ])
    expect([interactionLabel('LIKE'), interactionLabel('COMMENT')]).toEqual(['赞了你的动态', '评论了你的动态'])
    expect(noticeTime(new Date(2026, 2, 5, 9, 7).getTime())).toBe('3-05 09:07')
    expect(noticeTime(new Date(2026, 11, 25, 23, 59))).toBe('12-25 23:59')
    expect([noticeTime(null), noticeTime(new Date(Number.NaN))]).toEqual(['', ''])
  })
})
