// What a parent and a user see of the load state: one line per status with the screen's own
// text, the spinner only while loading, a retry only for a failure that offers one.
import { afterEach, describe, expect, it } from 'vitest'
import { mount, unmountAll } from '../../../../test/mount.js'
import LoadState from '../LoadState.vue'

afterEach(unmountAll)

const seen = (root) => {
  const block = root.querySelector('.load-state')
  return {
    role: block.getAttribute('role'),
    busy: block.getAttribute('aria-busy'),
    text: block.querySelector('.load-state-text').textContent,
    spinner: Boolean(block.querySelector('.ui-spin')),
    retry: block.querySelector('button')?.textContent.trim() ?? null,
  }
}

describe('LoadState', () => {
  it.each([
    [{}, { role: 'status', busy: 'true', text: '正在加载', spinner: true, retry: null }],
    [{ text: '正在加载订单' }, { role: 'status', busy: 'true', text: '正在加载订单', spinner: true, retry: null }],
    [{ status: 'empty' }, { role: 'status', busy: null, text: '暂无内容', spinner: false, retry: null }],
    [{ status: 'failed' }, { role: 'alert', busy: null, text: '加载失败', spinner: false, retry: '重试' }],
    [
      { status: 'failed', text: '大厅加载失败', retryable: false },
      { role: 'alert', busy: null, text: '大厅加载失败', spinner: false, retry: null },
    ],
  ])('%o shows %o', (props, expected) => {
    const { root } = mount(LoadState, props)
    expect(seen(root)).toEqual(expected)
  })

  it('says the reason under a failure and asks the parent to retry', () => {
    const { root, events } = mount(LoadState, { status: 'failed', detail: '网络异常', retryTestid: 'list-retry' })
    expect(root.querySelector('.load-state-detail').textContent).toBe('网络异常')
    root.querySelector('[data-testid="list-retry"]').click()
    expect(events).toEqual([['retry']])
  })
})
