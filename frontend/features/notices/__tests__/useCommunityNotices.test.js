// @vitest-environment node
// The interaction notice pane's behaviour: unread among the loaded, manage mode over
// unread notices only, and a press that marks read and opens the moment.
import { describe, expect, it, vi } from 'vitest'
import { interactionNoticeRecord } from '../../community/index.js'
import { useCommunityNotices } from '../composables/useCommunityNotices.js'

const notice = (id, fields = {}) => interactionNoticeRecord({ id, fromName: `用户${id}`, momentsId: `m${id}`, noticeType: 'LIKE', readFlag: '0', ...fields })

function setup(rows) {
  const repository = {
    notices: vi.fn(async (pageNum, pageSize) => ({ rows: rows.slice((pageNum - 1) * pageSize, pageNum * pageSize), total: rows.length })),
    markNoticeRead: vi.fn(async () => {}),
    markNoticesRead: vi.fn(async () => {}),
  }
  const deps = { repository, openMoment: vi.fn(), changed: vi.fn(), toast: { success: vi.fn(), error: vi.fn() } }
  return { pane: useCommunityNotices(deps), ...deps }
}

describe('the interaction notice pane', () => {
  it('selects unread notices only and marks them read', async () => {
    const { pane, repository, changed, toast } = setup([notice('1'), notice('2', { readFlag: '1' }), notice('3')])
    await pane.load()
    expect(pane.unreadRows.value.map((row) => row.id)).toEqual(['1', '3'])
    pane.setManaging(true)
    pane.toggleSelected(pane.rows.value[1])
    expect(pane.selected.value.size).toBe(0)
    pane.toggleSelectAll()
    await pane.markSelectedRead()
    expect(repository.markNoticesRead).toHaveBeenCalledWith(['1', '3'])
    expect([pane.unreadRows.value.length, pane.managing.value]).toEqual([0, false])
    expect(toast.success).toHaveBeenCalledWith('已标记 2 条为已读')
    expect(changed).toHaveBeenCalledTimes(1)
  })

  it('keeps manage mode and the selection when marking fails', async () => {
    const { pane, repository, changed, toast } = setup([notice('1')])
    await pane.load()
    pane.setManaging(true)
    pane.toggleSelectAll()
    repository.markNoticesRead.mockRejectedValueOnce(new Error(''))
    await pane.markSelectedRead()
    expect(toast.error).toHaveBeenCalledWith('标记已读失败')
    expect([pane.managing.value, pane.selected.value.size, pane.unreadRows.value.length]).toEqual([true, 1, 1])
    expect(changed).not.toHaveBeenCalled()
  })

  it('a press marks an unread notice read, tells of it, then opens the moment; a failure still opens it', async () => {
    const { pane, repository, openMoment, changed, toast } = setup([notice('1'), notice('2', { momentsId: '' })])
    await pane.load()
    await pane.press(pane.rows.value[0])
    expect([repository.markNoticeRead.mock.calls, openMoment.mock.calls, changed.mock.calls.length]).toEqual([[['1']], [['m1']], 1])
    expect(pane.rows.value[0].read).toBe(true)
    await pane.press(pane.rows.value[0])
    expect(repository.markNoticeRead).toHaveBeenCalledTimes(1)
    repository.markNoticeRead.mockRejectedValueOnce(new Error('通知不存在'))
    await pane.press(pane.rows.value[1])
    expect(toast.error).toHaveBeenCalledWith('通知不存在')
    expect(openMoment).toHaveBeenCalledTimes(2)
  })

  it('says when the list fails to load, and adds next pages without duplicates', async () => {
    const rows = Array.from({ length: 21 }, (_, i) => notice(String(i + 1)))
    const { pane, repository } = setup(rows)
    repository.notices.mockRejectedValueOnce(new Error(''))
    await pane.load()
    expect(pane.error.value).toBe('互动通知加载失败')
    await pane.load()
    rows.unshift(notice('0'))
    await pane.loadMore()
    expect(pane.rows.value.map((row) => row.id)).toEqual(rows.slice(1).map((row) => row.id))
  })
})
