import { afterEach, describe, expect, it, vi } from 'vitest'
import { h, markRaw, nextTick, shallowReactive, shallowRef } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import ConversationListPane from '../components/ConversationListPane.vue'
import ConversationsSection from '../components/ConversationsSection.vue'
import ListToolbar from '../components/ListToolbar.vue'
import ServiceTagChips from '../components/ServiceTagChips.vue'
import { listRelations } from '../stores/listRelations.js'
import { serviceTagLoader } from '../stores/serviceTags.js'

afterEach(unmountAll)

// The open conversation's view, reduced to its title and counting its renders: the section
// only chooses what it shows.
const pane = vi.hoisted(() => ({ renders: 0 }))
vi.mock('../../chat/index.js', async (original) => ({
  ...(await original()),
  loadChatCenterPane: async () => ({
    props: { conversation: { type: Object, default: null } },
    render() {
      pane.renders += 1
      return h('div', { 'data-testid': 'chat-session-title', 'data-pinned': String(this.conversation?.pinned) }, this.conversation?.title ?? '')
    },
  }),
}))

const record = (id, fields = {}) => ({
  id,
  kind: id.startsWith('GROUP') ? 'group' : 'c2c',
  userId: id.startsWith('C2C') ? id.slice(3) : '',
  title: `title ${id}`,
  preview: `preview ${id}`,
  unread: 0,
  pinned: false,
  muted: false,
  time: '12:00',
  atInfoList: [],
  ...fields,
})

function fakeStore(list, drafts = {}) {
  return {
    conversations: shallowRef(list),
    state: shallowReactive({
      loadingFirst: false,
      listed: true,
      loadingMore: false,
      prefetching: false,
      totalUnread: 0,
      drafts,
      presenceOn: false,
      selectedId: '',
    }),
    select: vi.fn(),
    setChatsVisible: vi.fn(),
    loadMore: vi.fn(async () => false),
    runAction: vi.fn(async () => ({ ok: true, message: '' })),
  }
}
const loader = { ensureLoaded: () => {}, serviceTypesFor: (id) => (id === 'p' ? ['COACHING', 'COMPANION'] : undefined) }
const rowsOf = (root) => [...root.querySelectorAll('[data-testid^="conversation-row-"]')]

describe('the conversation list pane', () => {
  it('renders a window of rows, not thousands', async () => {
    const store = fakeStore(Array.from({ length: 5000 }, (_, i) => record(`C2Cu${i}`)))
    const { root } = mount(ConversationListPane, { store })
    await nextTick()
    const rows = rowsOf(root)
    expect(rows.length).toBeGreaterThan(5)
    expect(rows.length).toBeLessThan(60)
    expect(rows[0].dataset.conversationId).toBe('C2Cu0')
  })

  it('asks for service types and relations 200 rows ahead in one batch, and again only past them', async () => {
    const ensureLoaded = vi.spyOn(serviceTagLoader, 'ensureLoaded').mockImplementation(() => {})
    const ensureRelations = vi.spyOn(listRelations, 'ensureRelations').mockImplementation(async () => {})
    try {
      const store = fakeStore(Array.from({ length: 1000 }, (_, i) => record(`C2Cu${i}`)))
      const { root } = mount(ConversationListPane, { store })
      await nextTick()
      const batches = (spy) => spy.mock.calls.map(([ids]) => ids).filter((ids) => ids.length > 20)
      const peers = (from, to) => Array.from({ length: to - from }, (_, i) => `u${from + i}`)
      expect([batches(ensureLoaded), batches(ensureRelations)]).toEqual([[peers(0, 200)], [peers(0, 200)]])
      const viewport = root.querySelector('[data-testid="conversation-list-viewport"]')
      const scrollTo = async (row) => {
        viewport.scrollTop = row * 68
        viewport.dispatchEvent(new Event('scroll'))
        await new Promise((resolve) => requestAnimationFrame(resolve))
        await nextTick()
      }
      await scrollTo(150)
      expect([batches(ensureLoaded), batches(ensureRelations)].map((calls) => calls.length)).toEqual([1, 1])
      await scrollTo(400)
      expect([batches(ensureLoaded).at(-1), batches(ensureRelations).at(-1)]).toEqual([peers(394, 594), peers(394, 594)])
    } finally {
      ensureLoaded.mockRestore()
      ensureRelations.mockRestore()
    }
  })

  it('shows drafts on rows other than the selected one, muted counts and mention prefixes', async () => {
    const store = fakeStore([record('C2Ca'), record('C2Cb'), record('GROUPg', { muted: true, unread: 120, atInfoList: [{ kind: 'at-me' }] })], {
      C2Ca: 'draft a',
      C2Cb: 'draft b',
    })
    const { root } = mount(ConversationListPane, { store, selectedId: 'C2Ca' })
    await nextTick()
    const foot = (id) =>
      [...root.querySelector(`[data-testid="conversation-row-${id}"] [data-testid="conversation-foot"]`).children]
        .map((part) => part.textContent.trim())
        .filter(Boolean)
        .join(' ')
    expect(foot('C2Ca')).toBe('preview C2Ca')
    expect(foot('C2Cb')).toBe('[草稿] draft b')
    expect(foot('GROUPg')).toBe('[99+条] [@我] preview GROUPg')
    expect(root.querySelector('[data-testid="conversation-row-GROUPg"] [data-testid="conversation-unread"]').textContent).toBe('99+')
  })

  it('selects on press and Enter; a care placeholder opens a new chat instead', async () => {
    const store = fakeStore([record('C2Ca')])
    const { root, events, state } = mount(ConversationListPane, { store, careFriendIds: ['a', 'z'], friends: [{ userId: 'z', name: 'Zed' }] })
    await nextTick()
    root.querySelector('[data-testid="conversation-row-C2Ca"]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    root.querySelector('[data-testid="conversation-filter-care"]').click()
    await nextTick()
    expect(rowsOf(root).map((row) => row.textContent.includes('Zed') || row.dataset.conversationId)).toEqual(['C2Ca', true])
    root.querySelector('[data-testid="conversation-row-C2Cz"]').click()
    expect(events.filter(([name]) => ['select-conversation', 'open-c2c'].includes(name))).toEqual([
      ['select-conversation', 'C2Ca'],
      ['open-c2c', 'z'],
    ])
    expect(store.loadMore).toHaveBeenCalled()
    state.filterKeys = ['all', 'group']
    await nextTick()
    expect(root.querySelector('[data-testid="conversation-filter-all"]').getAttribute('aria-selected')).toBe('true')
  })

  it('confirms a delete before running it, and runs pin at once', async () => {
    const store = fakeStore([record('C2Ca')])
    const { root } = mount(ConversationListPane, { store })
    await nextTick()
    const openMenu = async () => {
      root.querySelector('[data-testid="conversation-row-C2Ca"]').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5000, clientY: 5 }))
      await nextTick()
    }
    await openMenu()
    const menu = document.querySelector('[data-testid="conversation-menu"]')
    expect(menu.style.left).toBe(`${window.innerWidth - 188 - 12}px`)
    expect(menu.style.top).toBe('12px')
    document.querySelector('[data-testid="conversation-menu-pin"]').click()
    await vi.waitFor(() => expect(store.runAction).toHaveBeenCalledWith('pin', 'C2Ca'))
    await openMenu()
    document.querySelector('[data-testid="conversation-menu-delete"]').click()
    await nextTick()
    expect(store.runAction).toHaveBeenCalledTimes(1)
    expect(document.body.textContent).toContain('确定删除这个会话吗？')
  })

  it.each([
    ['the first page pending', 'loading', { loadingFirst: true, listed: false }],
    ['no list read yet', 'loading', { listed: false }],
    ['an empty list read', 'empty', {}],
  ])('with %s shows the %s state', async (_, shown, fields) => {
    const store = fakeStore([])
    Object.assign(store.state, fields)
    const { root } = mount(ConversationListPane, { store })
    await nextTick()
    expect(Boolean(root.querySelector('[data-testid="pane-loading"]'))).toBe(shown === 'loading')
    expect(root.querySelector('[data-testid="conversation-list-empty"]')?.textContent.includes('还没有最近会话') ?? false).toBe(shown === 'empty')
  })
})

describe('toolbar and chips', () => {
  it('the "+" menu emits its item and closes on a press outside', async () => {
    const { root, events } = mount(ListToolbar, { menuItems: [{ id: 'add-friend-group', label: '找人 / 找群' }] })
    root.querySelector('[data-testid="conversation-toolbar-plus"]').click()
    await nextTick()
    document.body.dispatchEvent(new Event('pointerdown', { bubbles: true }))
    await nextTick()
    expect(root.querySelector('[data-testid="toolbar-menu-add-friend-group"]')).toBeNull()
    root.querySelector('[data-testid="conversation-toolbar-plus"]').click()
    await nextTick()
    root.querySelector('[data-testid="toolbar-menu-add-friend-group"]').click()
    root.querySelector('[data-testid="conversation-search"]').click()
    expect(events).toEqual([['menu-action', 'add-friend-group'], ['open-search']])
  })

  it('chips show companion then coaching, and click only when clickable', async () => {
    const { root, events, state } = mount(ServiceTagChips, { imUserId: 'p', loader })
    await nextTick()
    expect(root.textContent).toBe('陪练')
    root.querySelector('[data-testid="service-tag-coaching"]').click()
    state.clickable = true
    await nextTick()
    root.querySelector('[data-testid="service-tag-coaching"]').click()
    expect(events).toEqual([['click']])
  })
})

describe('the chats section', () => {
  it('opens the conversation the workspace asks for, by conversation or by one-to-one peer', async () => {
    const store = markRaw(fakeStore([record('C2Ca'), record('GROUPg')]))
    const { root, state } = mount(ConversationsSection, { store, request: { conversationId: ' GROUPg ', token: 1 } })
    await nextTick()
    expect(store.select).toHaveBeenLastCalledWith('GROUPg')
    await vi.waitFor(() => expect(root.querySelector('[data-testid="chat-session-title"]')?.textContent).toBe('title GROUPg'))
    state.request = { userID: 'a', token: 2 }
    await nextTick()
    await nextTick()
    expect(store.select).toHaveBeenLastCalledWith('C2Ca')
  })

  it('offers the first unread of a conversation the workspace opens, counted before opening read it', async () => {
    const store = markRaw(fakeStore([record('C2Ca', { unread: 12 })]))
    store.select.mockImplementation((id) => (store.conversations.value = store.conversations.value.map((r) => (r.id === id ? { ...r, unread: 0 } : r))))
    const { root } = mount(ConversationsSection, { store, request: { conversationId: 'C2Ca', token: 1 } })
    // The view (a stand-in here) is handed the count from before the open read it.
    await vi.waitFor(() => expect(root.querySelector('[data-testid="chat-session-title"]')?.getAttribute('opened-unread')).toBe('12'))
  })

  it('draws the open conversation again for a change of its own, not for each message that arrives in it', async () => {
    const store = markRaw(fakeStore([record('C2Ca'), record('C2Cb')]))
    const { root } = mount(ConversationsSection, { store, request: { conversationId: 'C2Ca', token: 1 } })
    const title = () => root.querySelector('[data-testid="chat-session-title"]')
    await vi.waitFor(() => expect(title()?.textContent).toBe('title C2Ca'))
    const update = (fields) => (store.conversations.value = store.conversations.value.map((r) => (r.id === 'C2Ca' ? { ...r, ...fields } : r)))
    const drawn = pane.renders
    for (let n = 1; n <= 20; n += 1) {
      update({
        preview: `第 ${n} 条`,
        previewBody: `第 ${n} 条`,
        sortTimeMs: n,
        time: '12:01',
        unread: n,
        lastMessageSenderId: 'a',
        lastMessageType: 'TIMTextElem',
      })
      await nextTick()
    }
    expect(pane.renders).toBe(drawn)
    update({ pinned: true })
    await vi.waitFor(() => expect(title().dataset.pinned).toBe('true'))
    update({ title: '阿杰', preview: '第 21 条' })
    await vi.waitFor(() => expect(title().textContent).toBe('阿杰'))
    expect(pane.renders).toBe(drawn + 2)
  })

  it('reads the open conversation asked for again, keeps it over a rebuild, and tells when it shows', async () => {
    const store = markRaw(fakeStore([record('C2Ca'), record('GROUPg')]))
    const request = { conversationId: 'GROUPg', token: 1 }
    const first = mount(ConversationsSection, { store, request })
    await nextTick()
    expect(store.setChatsVisible).toHaveBeenLastCalledWith(true)
    // A popup row for the conversation already open: the same id is selected (read) again.
    store.select.mockClear()
    first.state.request = { conversationId: 'GROUPg', token: 2 }
    await nextTick()
    expect(store.select).toHaveBeenCalledWith('GROUPg')
    first.app.unmount()
    expect(store.setChatsVisible).toHaveBeenLastCalledWith(false)

    // Back in the section (rebuilt, the workspace handing the last request again): the
    // conversation open before stays, and the old request is not carried out twice.
    store.state.selectedId = 'C2Ca'
    store.select.mockClear()
    const again = mount(ConversationsSection, { store, request })
    await nextTick()
    expect(store.select).not.toHaveBeenCalledWith('GROUPg')
    await vi.waitFor(() => expect(again.root.querySelector('[data-testid="chat-session-title"]')?.textContent).toBe('title C2Ca'))
  })
})
