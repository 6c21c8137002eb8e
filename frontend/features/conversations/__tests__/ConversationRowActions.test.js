// The pane's relation and group actions and its badges: what the row menu offers for
// each relation, the remark dialog, the confirmations, the row badges and the entries.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { markRaw, nextTick, ref, shallowReactive, shallowRef } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import { messageGrouping } from '../../settings/index.js'
import ConversationListPane from '../components/ConversationListPane.vue'
import ConversationsSection from '../components/ConversationsSection.vue'
import { toast } from '../../../app/ui/toast.js'

// Youth mode as the account's state says, switched by the tests; off unless one turns it on.
const youthRestricted = vi.hoisted(() => ({ ref: null }))
vi.mock('../../../session/youthMode/youthModeService.js', async (importOriginal) => {
  const original = await importOriginal()
  const { ref: vueRef } = await import('vue')
  youthRestricted.ref = vueRef(false)
  return { ...original, youthModeService: { ...original.youthModeService, restricted: youthRestricted.ref } }
})

afterEach(unmountAll)

const record = (id, fields = {}) => ({
  id,
  kind: id.startsWith('GROUP') ? 'group' : 'c2c',
  userId: id.startsWith('C2C') ? id.slice(3) : '',
  title: `title ${id}`,
  preview: '',
  unread: 0,
  pinned: false,
  muted: false,
  time: '12:00',
  sortTimeMs: 1,
  atInfoList: [],
  ...fields,
})

function fakeStore(list) {
  return {
    conversations: shallowRef(list),
    state: shallowReactive({
      loadingFirst: false,
      listed: true,
      loadingMore: false,
      prefetching: false,
      totalUnread: 0,
      drafts: {},
      presenceOn: false,
      selectedId: '',
    }),
    select: vi.fn(),
    setChatsVisible: vi.fn(),
    loadMore: vi.fn(async () => false),
    runAction: vi.fn(async (action) => ({ ok: true, message: action === 'set-remark' ? '备注已更新' : '' })),
  }
}

function fakeRelations({ relation = null, owner = false, official = [] } = {}) {
  return {
    ensureRelations: vi.fn(),
    ensureVip: vi.fn(),
    titleOf: (id) => (id === 'friend' ? '老友' : ''),
    vipOf: (id) => (id === 'friend' ? { vipLevel: 3, vipIconUrl: 'data:image/png;base64,AA==' } : null),
    relationOf: vi.fn(async () => relation),
    cached: () => relation,
    isGroupOwner: () => owner,
    officialIds: () => official,
  }
}
const fakeAnnouncements = () => ({ newestTitle: ref('春季赛事活动开启'), unreadCount: ref(2), refresh: vi.fn(async () => {}) })

async function menuOf(root, id) {
  root.querySelector(`[data-testid="conversation-row-${id}"]`).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 10, clientY: 10 }))
  await nextTick()
  return [...document.querySelectorAll('[data-testid^="conversation-menu-"]')].map((item) => item.dataset.testid.replace('conversation-menu-', ''))
}

const BASE = ['clear', 'pin', 'mute']

describe('the row menu', () => {
  it.each([
    ['a close friend', 'C2Cfriend', { relation: { following: true, mutual: true, care: true } }, ['set-remark', 'unset-care', 'report', 'block', 'unfollow']],
    ['a one-way follow', 'C2Cfriend', { relation: { following: true, mutual: false } }, ['set-remark', 'report', 'block', 'unfollow']],
    ['a stranger', 'C2Cfriend', { relation: { following: false } }, ['follow', 'report', 'block']],
    ['a blocked user', 'C2Cfriend', { relation: { following: false, blocked: true } }, ['unblock', 'report']],
    ['an official account', 'C2Cfriend', { relation: { following: true }, official: ['friend'] }, []],
    ['a relation not yet known', 'C2Cfriend', {}, []],
    ["the user's own group", 'GROUPg1', { owner: true }, ['dismiss-group']],
    ['a group the user joined', 'GROUPg1', { owner: false }, ['quit-group']],
  ])('offers for %s what applies', async (name, id, options, extra) => {
    const { root } = mount(ConversationListPane, { store: fakeStore([record(id)]), relations: fakeRelations(options), announcements: fakeAnnouncements() })
    await nextTick()
    expect(await menuOf(root, id)).toEqual([...BASE, ...extra, 'delete'])
  })

  it('asks before leaving a group, then runs the action', async () => {
    const store = fakeStore([record('GROUPg1')])
    const { root } = mount(ConversationListPane, { store, relations: fakeRelations(), announcements: fakeAnnouncements() })
    await nextTick()
    await menuOf(root, 'GROUPg1')
    document.querySelector('[data-testid="conversation-menu-quit-group"]').click()
    await nextTick()
    expect(store.runAction).not.toHaveBeenCalled()
    expect(document.querySelector('.danger-confirm-message').textContent).toBe('退出后将不再接收群消息。')
    document.querySelector('.danger-confirm-ok').click()
    await vi.waitFor(() => expect(store.runAction).toHaveBeenCalledWith('quit-group', 'GROUPg1'))
  })

  it('edits the remark in its dialog, prefilled, and saves it trimmed on Enter', async () => {
    const store = fakeStore([record('C2Cfriend')])
    const relations = fakeRelations({ relation: { following: true, mutual: true, remark: '旧备注' } })
    const { root } = mount(ConversationListPane, { store, relations, announcements: fakeAnnouncements() })
    await nextTick()
    await menuOf(root, 'C2Cfriend')
    document.querySelector('[data-testid="conversation-menu-set-remark"]').click()
    await nextTick()
    const dialog = document.querySelector('[data-testid="friend-remark-dialog"]')
    expect(dialog.textContent).toContain('设置备注 · 老友')
    const input = document.querySelector('[data-testid="friend-remark-input"]')
    expect(input.value).toBe('旧备注')
    input.value = '  阿杰 '
    input.dispatchEvent(new Event('input'))
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await vi.waitFor(() => expect(store.runAction).toHaveBeenCalledWith('set-remark', 'C2Cfriend', { remark: '阿杰' }))
    await vi.waitFor(() => expect(document.querySelector('[data-testid="friend-remark-dialog"]')).toBeNull())
  })

  it('keeps the remark dialog open when saving fails', async () => {
    const store = fakeStore([record('C2Cfriend')])
    store.runAction.mockResolvedValueOnce({ ok: false, message: '设置备注失败' })
    const { root } = mount(ConversationListPane, { store, relations: fakeRelations({ relation: { following: true } }), announcements: fakeAnnouncements() })
    await nextTick()
    await menuOf(root, 'C2Cfriend')
    document.querySelector('[data-testid="conversation-menu-set-remark"]').click()
    await nextTick()
    document.querySelector('[data-testid="friend-remark-save"]').click()
    await vi.waitFor(() => expect(store.runAction).toHaveBeenCalled())
    await nextTick()
    expect(document.querySelector('[data-testid="friend-remark-dialog"]')).not.toBeNull()
  })
})

describe('badges and entries', () => {
  it("shows a friend's title and VIP badge, and the consultation waiting, on one-to-one rows", async () => {
    const { root } = mount(ConversationListPane, {
      store: fakeStore([record('C2Cfriend'), record('C2Cbuyer'), record('GROUPbuyer')]),
      relations: fakeRelations(),
      awaitingConsults: { awaiting: (id) => (id === 'buyer' ? '7001' : ''), refresh: vi.fn(), refreshSoon: vi.fn() },
      announcements: fakeAnnouncements(),
    })
    await nextTick()
    const inRow = (id, testId) => root.querySelector(`[data-testid="conversation-row-${id}"] [data-testid="${testId}"]`)
    expect(inRow('C2Cfriend', 'conversation-title').textContent).toBe('老友')
    expect(inRow('C2Cfriend', 'conversation-vip').getAttribute('alt')).toBe('VIP3')
    expect(inRow('C2Cbuyer', 'conversation-title').textContent).toBe('title C2Cbuyer')
    expect(inRow('C2Cbuyer', 'conversation-awaiting').dataset.tip).toBe('新咨询待接待，点开即接待并发送欢迎语')
    expect(inRow('C2Cfriend', 'conversation-awaiting')).toBeNull()
    expect(inRow('GROUPbuyer', 'conversation-awaiting')).toBeNull()
  })

  it('fills the notice and announcement entries, and the announcements open their sheet', async () => {
    const announcements = fakeAnnouncements()
    const opened = vi.fn()
    window.addEventListener('zq:open-detail-sheet', opened)
    const { root, events } = mount(ConversationListPane, {
      store: fakeStore([]),
      relations: fakeRelations(),
      announcements,
      platformUnread: 120,
      platformActionRequired: 1,
    })
    await nextTick()
    expect(announcements.refresh).toHaveBeenCalledTimes(1)
    const entry = (id) => root.querySelector(`[data-testid="system-entry-${id}"]`)
    expect(entry('platform').textContent.replace(/\s+/g, '')).toBe('平台通知待办199+')
    expect(entry('platform').querySelector('.attention')).not.toBeNull()
    expect(entry('announcements').textContent.replace(/\s+/g, '')).toBe('平台公告春季赛事活动开启2')
    entry('announcements').click()
    window.removeEventListener('zq:open-detail-sheet', opened)
    expect(opened.mock.calls[0][0].detail).toEqual({ kind: 'announcements' })
    expect(events).toContainEqual(['open-system-entry', 'announcements'])
  })
})

describe('the chats section', () => {
  const sectionRelations = () =>
    markRaw({ ...fakeRelations(), state: shallowReactive({ friends: [], platformUnread: 0, platformActionRequired: 0 }), careIds: () => [] })

  it('refuses 社区群聊 with the youth-mode notice while youth mode restricts', async () => {
    const warning = vi.spyOn(toast, 'warning').mockImplementation(() => {})
    youthRestricted.ref.value = true
    try {
      const { root } = mount(ConversationsSection, { store: markRaw(fakeStore([])), relations: sectionRelations(), request: { systemEntry: 'groups' } })
      await nextTick()
      expect(root.querySelector('[data-testid="system-entry-groups"]')).toBeNull()
      expect(warning).toHaveBeenCalledWith('青少年模式下暂不支持浏览社区群聊')
    } finally {
      youthRestricted.ref.value = false
      warning.mockRestore()
    }
  })

  it('shows the filters the message grouping setting keeps, in its order, and falls back to "all"', async () => {
    const { root } = mount(ConversationsSection, { store: markRaw(fakeStore([record('GROUPg1')])), relations: sectionRelations() })
    await nextTick()
    const filters = () =>
      [...root.querySelectorAll('[data-testid^="conversation-filter-"]')].map((tab) => tab.dataset.testid.replace('conversation-filter-', ''))
    messageGrouping.value = ['all', 'care', 'group']
    await nextTick()
    expect(filters()).toEqual(['all', 'care', 'group'])
    root.querySelector('[data-testid="conversation-filter-group"]').click()
    messageGrouping.value = ['all', 'pinned']
    await nextTick()
    expect(filters()).toEqual(['all', 'pinned'])
    expect(root.querySelector('[data-testid="conversation-filter-all"]').getAttribute('aria-selected')).toBe('true')
    messageGrouping.value = ['all', 'pinned', 'group', 'care']
  })
})
