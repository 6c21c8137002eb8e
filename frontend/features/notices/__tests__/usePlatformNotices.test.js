// @vitest-environment node
// The platform notice pane's behaviour: tabs and filters from the counts, quiet reloads,
// paging, manage mode and deletion, and a press.
import { describe, expect, it, vi } from 'vitest'
import { businessNotice } from '../businessNoticeRepository.js'
import { usePlatformNotices } from '../composables/usePlatformNotices.js'

const row = (id, fields = {}) => businessNotice({ id, domain: 'ORDER', title: `通知${id}`, ...fields })

function setup({ rows = [row('1'), row('2')], totals = { ORDER: 2 }, unread = 2 } = {}) {
  const server = { rows, totals, unread }
  const repository = {
    domainTotals: vi.fn(async () => server.totals),
    unreadCounts: vi.fn(async () => ({ total: server.unread, actionRequired: 0 })),
    page: vi.fn(async ({ pageNum, pageSize }) => ({ rows: server.rows.slice((pageNum - 1) * pageSize, pageNum * pageSize), total: server.rows.length })),
    markAllRead: vi.fn(async () => {}),
    deleteBatch: vi.fn(async () => {}),
  }
  const toast = { success: vi.fn(), error: vi.fn() }
  const bump = vi.fn()
  const openTarget = vi.fn()
  const pane = usePlatformNotices({ repository, bump, openTarget, toast })
  return { pane, server, repository, toast, bump, openTarget }
}

describe('the platform notice pane', () => {
  it('shows tabs only when more than one domain has notices, and drops a chosen tab without them', async () => {
    const { pane, server, repository } = setup({ totals: { HR: 1, ORDER: 3 } })
    await pane.load()
    expect(pane.showTabs.value).toBe(true)
    pane.chooseDomain('HR')
    await vi.waitFor(() => expect(repository.page).toHaveBeenLastCalledWith(expect.objectContaining({ domain: 'HR' })))
    server.totals = { ORDER: 3, REPORT: 0 }
    await pane.load({ quiet: true })
    expect([pane.showTabs.value, pane.domain.value]).toEqual([false, ''])
    expect(repository.page).toHaveBeenLastCalledWith({ pageNum: 1, pageSize: 20, domain: '', unreadOnly: false })
  })

  it('turns "只看未读" off at the next load once nothing is unread', async () => {
    const { pane, server, repository } = setup()
    await pane.load()
    pane.toggleUnread()
    await vi.waitFor(() => expect(repository.page).toHaveBeenLastCalledWith(expect.objectContaining({ unreadOnly: true })))
    server.unread = 0
    await pane.load({ quiet: true })
    expect(pane.unreadOnly.value).toBe(false)
    expect(repository.page).toHaveBeenLastCalledWith(expect.objectContaining({ unreadOnly: false }))
    pane.toggleUnread()
    expect(pane.unreadOnly.value).toBe(false)
  })

  it('shows a visible failure, keeps the list on a quiet one, and shows it when nothing is listed', async () => {
    const { pane, repository } = setup()
    await pane.load()
    repository.page.mockRejectedValueOnce(new Error('平台维护中'))
    await pane.load({ quiet: true })
    expect([pane.rows.value.length, pane.error.value]).toEqual([2, ''])
    repository.unreadCounts.mockRejectedValueOnce(new Error(''))
    await pane.load()
    expect(pane.error.value).toBe('平台通知加载失败')

    const empty = setup({ rows: [] })
    empty.repository.domainTotals.mockRejectedValueOnce(new Error('平台维护中'))
    await empty.pane.load({ quiet: true })
    expect(empty.pane.error.value).toBe('平台维护中')
  })

  it('loads the next page near the end and says when everything is loaded', async () => {
    const rows = Array.from({ length: 25 }, (_, i) => row(String(i + 1)))
    const { pane, repository, toast } = setup({ rows })
    await pane.load()
    const list = { scrollHeight: 1000, clientHeight: 400, scrollTop: 439 }
    pane.onScroll({ target: list })
    expect(repository.page).toHaveBeenCalledTimes(1)
    list.scrollTop = 440
    pane.onScroll({ target: list })
    await vi.waitFor(() => expect(pane.rows.value).toHaveLength(25))
    expect(pane.showsEnd.value).toBe(true)

    const failing = setup({ rows })
    await failing.pane.load()
    failing.repository.page.mockRejectedValueOnce(new Error(''))
    await failing.pane.loadMore()
    expect(failing.toast.error).toHaveBeenCalledWith('加载更多通知失败')
    expect(toast.error).not.toHaveBeenCalled()
  })

  it('asks with the action-required count, deletes, leaves manage mode and announces it', async () => {
    const { pane, repository, toast, bump } = setup({ rows: [row('1', { actionRequired: true }), row('2'), row('3')] })
    await pane.load()
    pane.setManaging(true)
    pane.toggleSelectAll()
    expect(pane.deleteMessage.value).toBe('已选择3条，其中1条是待处理提醒。删除通知不会取消对应业务，确定删除？')
    pane.toggleSelected(pane.rows.value[0])
    expect(pane.deleteMessage.value).toBe('确定删除已选择的2条通知？删除后不可恢复。')
    expect(await pane.deleteSelected()).toBe(true)
    expect(repository.deleteBatch).toHaveBeenCalledWith(['2', '3'])
    expect([pane.managing.value, pane.selected.value.size]).toEqual([false, 0])
    expect(toast.success).toHaveBeenCalledWith('已删除2条通知')
    expect(bump).toHaveBeenCalledTimes(1)
  })

  it('keeps manage mode and the selection when deleting fails, and keeps only listed notices selected', async () => {
    const { pane, server, repository, toast, bump } = setup({ rows: [row('1'), row('2'), row('3')] })
    await pane.load()
    pane.setManaging(true)
    pane.toggleSelectAll()
    repository.deleteBatch.mockRejectedValueOnce(new Error('删除平台通知失败'))
    expect(await pane.deleteSelected()).toBe(false)
    expect(toast.error).toHaveBeenCalledWith('删除通知失败')
    expect([pane.managing.value, [...pane.selected.value]]).toEqual([true, ['1', '2', '3']])
    // The slices before the failure went: the reload the revision brings drops them.
    expect(bump).toHaveBeenCalledTimes(1)
    server.rows = [row('3')]
    await pane.load({ quiet: true })
    expect([...pane.selected.value]).toEqual(['3'])
  })

  it('marks everything read and announces it; a failure says so', async () => {
    const { pane, repository, toast, bump } = setup()
    await pane.load()
    await pane.markAllRead()
    expect([repository.markAllRead.mock.calls.length, bump.mock.calls.length]).toEqual([1, 1])
    expect(pane.rows.value.every((notice) => notice.read)).toBe(true)
    repository.markAllRead.mockRejectedValueOnce(new Error('x'))
    await pane.markAllRead()
    expect(toast.error).toHaveBeenCalledWith('标记已读失败')
  })

  it('a press marks the card read and opens its target; in manage mode it selects', async () => {
    const { pane, openTarget } = setup()
    await pane.load()
    const [first] = pane.rows.value
    pane.press(first)
    expect(openTarget).toHaveBeenCalledWith(first)
    expect(pane.rows.value[0].read).toBe(true)
    pane.setManaging(true)
    pane.press(pane.rows.value[1])
    expect([...pane.selected.value]).toEqual(['2'])
    expect(openTarget).toHaveBeenCalledTimes(1)
  })
})
