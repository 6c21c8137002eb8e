// @vitest-environment jsdom
// The detail while orders change under it: the last order stays mounted but skipped while
// the next one loads (never actionable, never shown as the new one), the answer lands in
// the same nodes, a failure drops it, and a long history arrives after its first entries.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { markRaw, nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { useWorkbenchDetail } from '../composables/useWorkbenchDetail.js'
import { workbenchOrderOf } from '../workbenchRecords.js'
import OrderWorkbenchDetail from '../components/OrderWorkbenchDetail.vue'

const deferred = () => {
  let resolve, reject
  const promise = new Promise((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}
const orderOf = (id, events = 3) =>
  workbenchOrderOf({
    id,
    orderNo: `SO${id}`,
    status: 'IN_SERVICE',
    events: Array.from({ length: events }, (_, i) => ({
      title: `进度 ${i + 1}`,
      description: '',
      time: `2026-12-16 09:${String(10 + i).padStart(2, '0')}:00`,
    })),
  })
const $ = (root, id) => root.querySelector(`[data-testid="${id}"]`)
const text = (root) => root.textContent.replace(/\s+/g, ' ')

function setup() {
  const answers = new Map()
  const repository = { order: vi.fn((id) => answers.get(id).promise) }
  const dialog = { confirm: vi.fn(async () => true), input: vi.fn(async () => '核查') }
  const detail = useWorkbenchDetail({ repository, dialog, notify: { success: vi.fn(), error: vi.fn() } })
  // As the orders tab hands it down: a plain object of refs, not unwrapped.
  const { root } = mount(OrderWorkbenchDetail, { detail: markRaw(detail), notify: { success: vi.fn(), error: vi.fn() } })
  const open = (id) => {
    answers.set(id, deferred())
    void detail.load(id)
    return answers.get(id)
  }
  return { root, detail, dialog, open }
}

afterEach(() => {
  unmountAll()
  vi.unstubAllGlobals()
})

describe('the workbench detail', () => {
  it('keeps the last order skipped while the next loads, then changes the same nodes', async () => {
    const { root, detail, dialog, open } = setup()
    open('1').resolve(orderOf('1'))
    await vi.waitFor(() => expect($(root, 'detail-progress')).not.toBeNull())
    const list = $(root, 'detail-progress')

    const next = open('2')
    await nextTick()
    const body = list.closest('.wb-detail-body')
    expect(body.classList.contains('wb-detail-stale')).toBe(true)
    expect(body.getAttribute('aria-hidden')).toBe('true')
    expect(root.querySelector('[role="status"]').textContent).toContain('正在加载订单')
    // What is still on screen belongs to the last order: nothing may act on it.
    $(root, 'detail-freeze').click()
    await nextTick()
    expect(dialog.input).not.toHaveBeenCalled()

    next.resolve(orderOf('2'))
    await vi.waitFor(() => expect(text(root)).toContain('SO2'))
    expect($(root, 'detail-progress')).toBe(list)
    expect(body.classList.contains('wb-detail-stale')).toBe(false)
    expect(root.querySelector('[role="status"]')).toBeNull()
    expect(detail.order.value.id).toBe('2')
  })

  it('drops the last order when the next one fails', async () => {
    const { root, open } = setup()
    open('1').resolve(orderOf('1'))
    await vi.waitFor(() => expect(text(root)).toContain('SO1'))
    open('2').reject(Object.assign(new Error('订单不存在'), { code: 404 }))
    await vi.waitFor(() => expect($(root, 'workbench-detail-failed')).not.toBeNull())
    expect(text(root)).not.toContain('SO1')
    expect(text(root)).toContain('订单不存在')
  })

  it('shows the first twelve entries of a long history at once and the rest a frame later', async () => {
    const frames = []
    vi.stubGlobal('requestAnimationFrame', (callback) => frames.push(callback))
    const { root, open } = setup()
    open('1').resolve(orderOf('1', 40))
    await vi.waitFor(() => expect($(root, 'detail-progress')).not.toBeNull())
    expect($(root, 'detail-progress').children).toHaveLength(12)
    // Newest first.
    expect($(root, 'detail-progress').firstElementChild.textContent).toContain('进度 40')
    for (const frame of frames.splice(0)) frame()
    await vi.waitFor(() => expect($(root, 'detail-progress').children).toHaveLength(40))
  })

  it.each([
    ['a recorded order without its group yet', { orderSource: 'CS_ENTRY', status: 'HALL_OPEN' }, 'enter'],
    ['a profile order with a group chat', { orderSource: 'PROFILE_PACKAGE', groupChatId: 'g9', status: 'IN_SERVICE' }, 'enter'],
    ['a profile order without one', { orderSource: 'PROFILE_PACKAGE', groupNo: 'G1', status: 'IN_SERVICE' }, 'none'],
    ['an ended dispatch order', { orderSource: 'HOME_DISPATCH', status: 'COMPLETED' }, 'ended'],
  ])('offers the order group by the order-group rule: %s', async (_, fields, expected) => {
    const { root, open } = setup()
    open('3').resolve(workbenchOrderOf({ id: '3', orderNo: 'SO3', ...fields }))
    await vi.waitFor(() => expect(text(root)).toContain('SO3'))
    const shown = $(root, 'detail-group') ? 'enter' : text(root).includes('订单已结束，订单群已解散') ? 'ended' : 'none'
    expect(shown).toBe(expected)
  })
})
