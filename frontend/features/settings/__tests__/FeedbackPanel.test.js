import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'

const repository = vi.hoisted(() => ({ getContact: vi.fn(), loadFeedbacks: vi.fn(), submitFeedback: vi.fn() }))
vi.mock('../../../session/appSettingRepository.js', async (original) => ({ ...(await original()), appSettingRepository: repository }))

const { default: FeedbackPanel } = await import('../components/FeedbackPanel.vue')

const flush = async () => {
  for (let i = 0; i < 4; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
  }
}

afterEach(unmountAll)

describe('FeedbackPanel', () => {
  it('lists the history with its labels and replies, and limits the fields it shows', async () => {
    repository.getContact.mockResolvedValue({ feedbackDisabled: false, feedbackTips: '' })
    repository.loadFeedbacks.mockResolvedValue([
      { id: '1', content: '闪退', status: 'closed', reply: '已修复' },
      { id: '2', content: '建议', status: 'processing', reply: '' },
    ])
    const { root } = mount(FeedbackPanel, { showHeader: true })
    await flush()
    const records = [...root.querySelectorAll('[data-testid="feedback-record"]')]
    expect(records.map((r) => r.querySelector('.feedback-status').textContent)).toEqual(['已回复', '处理中'])
    expect(records[0].textContent).toContain('客服回复：已修复')
    const content = root.querySelector('[data-testid="feedback-content"]')
    content.value = 'x'.repeat(2100)
    content.dispatchEvent(new Event('input'))
    expect(content.value).toHaveLength(2000)
  })

  it('shows the closed channel with its tips and an empty history', async () => {
    repository.getContact.mockResolvedValue({ feedbackDisabled: true, feedbackTips: '' })
    repository.loadFeedbacks.mockResolvedValue([])
    const { root } = mount(FeedbackPanel)
    await flush()
    expect(root.querySelector('[data-testid="feedback-closed"]').textContent).toContain('你仍可在下方查看历史反馈与处理结果。')
    expect(root.querySelector('[data-testid="feedback-submit"]')).toBeNull()
    expect(root.querySelector('[data-testid="feedback-empty"]').textContent).toContain('还没有反馈记录')
  })
})
