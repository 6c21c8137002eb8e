// The notice panes as mounted: server and peer words are shown as text, the shortened
// numbers and labels reach the card, and an order-service notice's group goes to the
// workspace as "open-group".
import { afterEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import CommunityNoticePane from '../components/CommunityNoticePane.vue'
import PlatformNoticePane from '../components/PlatformNoticePane.vue'

afterEach(unmountAll)

const HOSTILE = '<img src=x onerror="window.__hit=1">'

function platformRepository(rows) {
  return {
    domainTotals: vi.fn(async () => ({ ORDER: rows.length })),
    unreadCounts: vi.fn(async () => ({ total: rows.length, actionRequired: 0 })),
    page: vi.fn(async () => ({ rows, total: rows.length })),
    markRead: vi.fn(async () => {}),
  }
}
const store = () => ({ revision: ref(0), bumpNoticeRevision: vi.fn() })

describe('the notice panes', () => {
  it('shows a business notice as text with its short numbers and action label', async () => {
    const notice = {
      id: '1',
      receiverRole: 'ORDER_SERVICE',
      domain: 'ORDER',
      bizType: '',
      bizNo: 'G1·SO202603010000123',
      title: HOSTILE,
      content: `单号SO202603010000123 ${HOSTILE}`,
      targetType: 'ORDER_DETAIL',
      targetId: '5',
      targetExtra: { groupChatId: '@TGS#g' },
      actionRequired: true,
      read: false,
      createdAt: null,
    }
    const { root, events } = mount(PlatformNoticePane, { repository: platformRepository([notice]), store: store() })
    await vi.waitFor(() => expect(root.querySelector('[data-testid="platform-notice-card"]')).not.toBeNull())
    const card = root.querySelector('[data-testid="platform-notice-card"]')
    expect(card.querySelector('img')).toBeNull()
    expect(card.textContent).toContain(HOSTILE)
    expect(card.textContent).toContain('单号…000123')
    expect(root.querySelector('[data-testid="platform-notice-number"]').textContent).toBe('单号 G1 · …000123')
    expect(card.textContent).toContain('查看订单')
    expect(card.textContent).toContain('待处理')
    card.click()
    await vi.waitFor(() => expect(events).toEqual([['open-group', '@TGS#g']]))
    expect(card.querySelector('[data-testid="platform-notice-unread"]')).toBeNull()
  })

  it("shows an interaction notice's name and comment as text", async () => {
    const repository = {
      notices: vi.fn(async () => ({
        rows: [{ id: '1', fromName: HOSTILE, fromAvatarUrl: '', momentsId: '', type: 'COMMENT', commentContent: HOSTILE, read: false, createdAt: null }],
        total: 1,
      })),
    }
    const { root } = mount(CommunityNoticePane, { repository })
    await vi.waitFor(() => expect(root.querySelector('[data-testid="community-notice-card"]')).not.toBeNull())
    const card = root.querySelector('[data-testid="community-notice-card"]')
    expect(card.querySelector('img')).toBeNull()
    expect(card.textContent).toContain(`评论了你的动态：${HOSTILE}`)
    expect(root.querySelector('[data-testid="community-notice-subtitle"]').textContent).toBe('1 条未读')
  })
})
