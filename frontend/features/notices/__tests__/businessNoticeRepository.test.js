// @vitest-environment node
// The business notice calls: what a page asks for, the rows as read, the count maps, and
// deletion in slices of 100 that stops at the first failed slice.
import { describe, expect, it, vi } from 'vitest'
import { businessNotice, createBusinessNoticeRepository } from '../businessNoticeRepository.js'

const answer = (data) => ({ data: { code: 200, msg: 'ok', data } })

describe('the business notice repository', () => {
  it.each([
    ['all', { pageNum: 1, pageSize: 20 }, { pageNum: 1, pageSize: 20 }],
    ['a domain, only unread', { pageNum: 2, pageSize: 20, domain: 'hr', unreadOnly: true }, { pageNum: 2, pageSize: 20, domain: 'HR', readFlag: '0' }],
  ])('asks for a page: %s', async (_, options, params) => {
    const api = { get: vi.fn(async () => answer({ rows: [], total: 0 })) }
    await createBusinessNoticeRepository(api).page(options)
    expect(api.get).toHaveBeenCalledWith('/app/notice/page', { params })
  })

  it.each([
    ['extra JSON text', { targetExtraJson: '{"groupChatId":"@TGS#1"}' }, { groupChatId: '@TGS#1' }],
    ['an extra object', { targetExtra: { contractNo: 'C1' } }, { contractNo: 'C1' }],
    ['JSON text of a list', { targetExtraJson: '[1]' }, {}],
    ['broken JSON', { targetExtraJson: '{' }, {}],
    ['a number', { targetExtra: 7 }, {}],
  ])('reads the target extra from %s', (_, fields, extra) => expect(businessNotice(fields).targetExtra).toEqual(extra))

  it('reads a row with upper-cased kinds, booleans and the server time', () => {
    expect(
      businessNotice({
        id: 7,
        receiverRole: 'order_service',
        domain: 'order',
        bizType: 'dispute_opened',
        targetType: 'order_detail',
        actionRequired: 'true',
        read: 0,
        createdAt: '2026-03-01 10:00:00',
      }),
    ).toMatchObject({
      id: '7',
      receiverRole: 'ORDER_SERVICE',
      domain: 'ORDER',
      bizType: 'DISPUTE_OPENED',
      targetType: 'ORDER_DETAIL',
      actionRequired: true,
      read: false,
      createdAt: Date.parse('2026-03-01T10:00:00+08:00'),
    })
  })

  it('makes integers of the count answers and names its failures', async () => {
    const api = { get: vi.fn(async () => answer({ total: '4', actionRequired: 1.0, HR: 'x' })) }
    expect(await createBusinessNoticeRepository(api).unreadCounts()).toEqual({ total: 4, actionRequired: 1, HR: 0 })
    api.get.mockResolvedValueOnce({ data: { code: 500, msg: '' } })
    await expect(createBusinessNoticeRepository(api).domainTotals()).rejects.toMatchObject({ message: '获取平台通知分类失败' })
  })

  it('deletes 250 as 100, 100 and 50, one after another', async () => {
    let running = 0
    const api = {
      post: vi.fn(async () => {
        expect(running++).toBe(0)
        await Promise.resolve()
        running--
        return answer(null)
      }),
    }
    const ids = Array.from({ length: 250 }, (_, i) => String(i + 1))
    await createBusinessNoticeRepository(api).deleteBatch(ids)
    expect(api.post.mock.calls.map(([path, body]) => [path, body.ids.length, body.ids[0]])).toEqual([
      ['/app/notice/deleteBatch', 100, '1'],
      ['/app/notice/deleteBatch', 100, '101'],
      ['/app/notice/deleteBatch', 50, '201'],
    ])
  })

  it('stops at the first failed slice', async () => {
    const api = { post: vi.fn().mockResolvedValueOnce(answer(null)).mockRejectedValueOnce(new Error('Network Error')).mockResolvedValue(answer(null)) }
    const ids = Array.from({ length: 250 }, (_, i) => String(i + 1))
    await expect(createBusinessNoticeRepository(api).deleteBatch(ids)).rejects.toMatchObject({ message: '删除平台通知失败' })
    expect(api.post).toHaveBeenCalledTimes(2)
  })
})
