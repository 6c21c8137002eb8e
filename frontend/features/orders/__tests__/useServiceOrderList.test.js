// The list's loading: the empty-tab jump, an asked tab kept, cursor paging and the reload
// on an order change.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, nextTick } from 'vue'
import { SERVICE_ORDERS_CHANGED_EVENT } from '../../../app/events.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { useServiceOrderList } from '../composables/useServiceOrderList.js'

afterEach(unmountAll)

const settle = async () => {
  for (let i = 0; i < 6; i += 1) await nextTick()
  await new Promise((resolve) => setTimeout(resolve, 0))
}

function setup({ side = 'buyer', initialTab = null, counts = {}, pages = {} } = {}) {
  const repository = {
    statusCounts: vi.fn(async () => counts),
    page: vi.fn(async ({ statuses, excludeStatuses, cursor }) => {
      const key = `${(statuses ?? ['~' + excludeStatuses.length]).join(',')}@${cursor}`
      return pages[key] ?? { rows: [], nextCursor: '' }
    }),
  }
  let list
  mount(
    defineComponent({
      setup() {
        list = useServiceOrderList({ side, initialTab, repository })
        return () => null
      },
    }),
  )
  return { repository, list: () => list }
}

const rows = (...ids) => ids.map((id) => ({ id: String(id) }))

describe('useServiceOrderList', () => {
  it('jumps from an empty default tab to the first tab with orders', async () => {
    const { list, repository } = setup({ counts: { REVIEW: 2, COMPLETED: 1 }, pages: { 'REVIEW@': { rows: rows(1, 2), nextCursor: '' } } })
    await settle()
    expect(list().tab.value).toBe('review')
    expect(list().rows.value.map((row) => row.id)).toEqual(['1', '2'])
    expect(repository.page.mock.calls.map(([query]) => query.statuses?.join(',') ?? 'ongoing')).toEqual(['ongoing', 'REVIEW'])
  })

  it('keeps a tab that was asked for, even empty', async () => {
    const { list } = setup({ initialTab: 'after', counts: { REVIEW: 2 } })
    await settle()
    expect(list().tab.value).toBe('after')
  })

  it('pages by cursor and reloads counts and rows when an order changes', async () => {
    const first = rows(...Array.from({ length: 20 }, (_, i) => i + 1))
    const { list, repository } = setup({
      side: 'provider',
      counts: { WAITING_ACCEPT: 21 },
      pages: { 'PENDING_PAYMENT,WAITING_ACCEPT@': { rows: first, nextCursor: '20' }, 'PENDING_PAYMENT,WAITING_ACCEPT@20': { rows: rows(21), nextCursor: '' } },
    })
    await settle()
    await list().loadMore()
    expect(list().rows.value).toHaveLength(21)
    expect(list().finished.value).toBe(true)
    window.dispatchEvent(new CustomEvent(SERVICE_ORDERS_CHANGED_EVENT, { detail: { orderId: '3' } }))
    window.dispatchEvent(new CustomEvent(SERVICE_ORDERS_CHANGED_EVENT, { detail: { orderId: '4' } }))
    await settle()
    expect(repository.statusCounts).toHaveBeenCalledTimes(2)
    expect(list().rows.value).toHaveLength(20)
  })
})
