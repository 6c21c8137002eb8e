import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { reactive } from 'vue'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { createConversationListEvents } from '../../../session/conversationListEvents.js'
import { createOpenConversation } from '../../../session/openConversation.js'
import { SYNC_RETRY_DELAY_MS, createConversationListStore } from '../stores/conversationListStore.js'
import { isolated as iso } from '../../../shared/format/isolate.js'

const T0 = new Date(2026, 5, 15, 12, 0).getTime()
const conv = (id, fields = {}) => ({
  id,
  kind: id.startsWith('GROUP') ? 'group' : 'c2c',
  userId: id.startsWith('C2C') ? id.slice(3) : '',
  title: id,
  preview: `p ${id}`,
  previewBody: `p ${id}`,
  unread: 0,
  pinned: false,
  muted: false,
  sortTimeMs: T0,
  atInfoList: [],
  atInfoSynced: true,
  lastMessageIsWeakSignal: false,
  draftText: '',
  ...fields,
})
const msg = (conversationID, fields = {}) => ({
  messageID: `${conversationID}:${Math.random()}`,
  conversationID,
  kind: conversationID.startsWith('GROUP') ? 'group' : 'c2c',
  from: conversationID.replace(/^C2C/, ''),
  isSelf: false,
  type: 'TIMTextElem',
  previewText: 'new text',
  timestampMs: T0 + 60_000,
  isSilentDeleted: false,
  isTypingStatus: false,
  isPlatformNotice: false,
  ...fields,
})
const ids = (store) => store.conversations.value.map((record) => record.id)

// A chat client answering pages from a list, `page` records a time. The pages whose
// cursor `failing(cursor)` names fail as the chat client's failed reads do.
function fakeChat(all) {
  const chat = {
    all,
    calls: [],
    failing: () => false,
    getLoginUserId: () => 'me',
    async getConversationList({ cursor = '', count }) {
      chat.calls.push({ cursor, count })
      if (chat.failing(cursor)) return { ok: false, list: [], nextCursor: '', finished: true }
      const offset = Number(cursor || 0)
      const list = chat.all.slice(offset, offset + count)
      const end = offset + count >= chat.all.length
      return { list, nextCursor: end ? '' : String(offset + count), finished: end }
    },
    getTotalUnreadCount: async () => 7,
    markConversationAsRead: vi.fn(async () => {}),
    scheduleSendReadReceipts: vi.fn(),
    on: vi.fn(() => () => {}),
  }
  return chat
}

function fakeOps() {
  return {
    pinConversation: vi.fn(async () => {}),
    setConversationMuted: vi.fn(async () => {}),
    clearHistoryMessage: vi.fn(async () => {}),
    deleteConversation: vi.fn(async () => {}),
    markConversationAsRead: vi.fn(async () => {}),
    setConversationDraft: vi.fn(async () => {}),
    getConversationDraft: vi.fn(async () => ''),
    getUserStatus: vi.fn(async (list) => list.map((userID) => ({ userID, statusType: 1, onlineDevices: ['web'] }))),
    subscribeUserStatus: vi.fn(async () => {}),
    unsubscribeUserStatus: vi.fn(async () => {}),
    unsubscribeAllUserStatus: vi.fn(async () => {}),
    isOnlineUserStatus: (type) => type === 1,
  }
}

// What the list tells other areas, by event name in order.
function heard(events) {
  const seen = {}
  for (const name of ['messagesApplied', 'conversationRead', 'unreadChanged', 'unreadCountsChanged', 'reset']) {
    seen[name] = []
    events.on(name, (...args) => seen[name].push(args))
  }
  return seen
}

// messageCache: the conversation view's caches the prefetch fills.
function setup({
  all = [],
  presence = false,
  windowActive = () => true,
  lock = null,
  messageCache = {},
  storage = memoryStorage({ active_user_id: '42' }),
  receiptsAllowed = true,
} = {}) {
  const chat = fakeChat(all)
  const ops = fakeOps()
  const clock = { now: T0 }
  const events = createConversationListEvents()
  const relations = { state: {} }
  const notices = { unreadTotal: { value: 2 }, bumpNoticeRevision: vi.fn(async () => {}) }
  const communityNotices = { unreadTotal: { value: 0 } }
  const store = createConversationListStore({
    chat,
    ops,
    storage,
    relations,
    notices,
    communityNotices,
    open: createOpenConversation(),
    events,
    messageCache: { isSynced: () => false, loadFirstPage: vi.fn(async () => ({ ok: true })), ...messageCache },
    windowActive,
    receiptsAllowed: () => receiptsAllowed,
    ...(lock ? { locked: () => lock.on, followLock: (onChange) => ((lock.announce = onChange), () => (lock.announce = null)) } : {}),
    now: () => clock.now,
    presenceAllowed: () => presence,
    deviceModelAllowed: () => false,
    isHiddenPeer: (id) => id === 'notice',
  })
  return { store, chat, ops, relations, notices, communityNotices, told: heard(events), clock, storage }
}

beforeEach(() => vi.useFakeTimers({ now: T0 }))
afterEach(() => vi.useRealTimers())

describe('paging and prefetch', () => {
  const many = (n) => Array.from({ length: n }, (_, i) => conv(`C2Cu${String(i).padStart(4, '0')}`, { sortTimeMs: T0 - i * 1000 }))

  it('loads 40 first, then pages of 60 until the service is finished, one request at a time', async () => {
    const { store, chat } = setup({ all: many(130) })
    store.bindAccount('me')
    await store.loadFirstPage()
    expect(store.conversations.value).toHaveLength(40)
    expect(store.state.totalUnread).toBe(7)
    const [first, second] = [store.loadMore(), store.loadMore()]
    expect(await second).toBe(false)
    await first
    await store.loadMore()
    expect(await store.loadMore()).toBe(false)
    expect(chat.calls).toEqual([
      { cursor: '', count: 40 },
      { cursor: '40', count: 60 },
      { cursor: '100', count: 60 },
    ])
    expect(store.conversations.value).toHaveLength(130)
    expect(store.state.finished).toBe(true)
  })

  it('drops a next page still on its way when the first page is read again', async () => {
    const { store, chat } = setup({ all: many(130) })
    store.bindAccount('me')
    await store.loadFirstPage()
    const read = chat.getConversationList
    let release
    chat.getConversationList = (options) => (options.cursor ? new Promise((resolve) => (release = () => resolve(read(options)))) : read(options))
    const late = store.loadMore()
    await store.loadFirstPage()
    release()
    expect(await late).toBe(false)
    expect([store.conversations.value.length, store.state.nextCursor, store.state.loadingMore]).toEqual([40, '40', false])
  })

  it('counts an empty list as known only once a first page was read', async () => {
    const { store, chat } = setup()
    store.bindAccount('me')
    chat.failing = () => true
    await store.loadFirstPage()
    expect(store.state.listed).toBe(false)
    chat.failing = () => false
    await store.loadFirstPage()
    expect(store.state.listed).toBe(true)
    store.reset()
    expect(store.state.listed).toBe(false)
  })

  it('prefetches the 5 newest unloaded conversations, the open one first, 2 at a time, then the rest after 80 ms', async () => {
    let running = 0
    let most = 0
    const order = []
    const phases = new Set()
    let store
    const loadFirstPage = vi.fn(async (id) => {
      order.push(id)
      phases.add(store.state.prefetchPhase)
      most = Math.max(most, ++running)
      await Promise.resolve()
      running -= 1
      return { ok: true }
    })
    ;({ store } = setup({ all: many(8), messageCache: { loadFirstPage, isSynced: (id) => id === 'C2Cu0001' } }))
    store.bindAccount('me')
    store.state.selectedId = 'C2Cu0006'
    await store.loadFirstPage()
    expect([...phases]).toEqual(['正在同步最近消息...'])
    expect(order).toEqual(['C2Cu0006', 'C2Cu0000', 'C2Cu0002', 'C2Cu0003', 'C2Cu0004'])
    expect(most).toBe(2)
    expect(store.state.prefetching).toBe(false)
    await vi.advanceTimersByTimeAsync(79)
    expect(order).toHaveLength(5)
    await vi.advanceTimersByTimeAsync(1)
    expect(order.slice(5)).toEqual(['C2Cu0005', 'C2Cu0007'])
  })

  it('schedules full syncs at least 3 s apart, a new request replacing the pending one', async () => {
    const { store, chat, clock } = setup({ all: many(3) })
    store.bindAccount('me')
    store.requestSync(80)
    await vi.advanceTimersByTimeAsync(80)
    expect(chat.calls).toHaveLength(1)
    clock.now += 1000
    store.requestSync(80)
    store.requestSync(500)
    await vi.advanceTimersByTimeAsync(1999)
    expect(chat.calls).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(chat.calls).toHaveLength(2)
    expect(chat.calls[1]).toEqual({ cursor: '', count: 100 })
  })

  it('a full sync that stops at 300 records keeps the older rows it did not cover', async () => {
    const { store, chat } = setup({ all: many(450) })
    store.bindAccount('me')
    store.onConversationsChanged(many(450))
    await store.fullSync()
    expect(chat.calls.map((call) => call.count)).toEqual([100, 100, 100])
    expect(store.conversations.value).toHaveLength(450)
    // The rows past the covered range are handed back as they are: kept, not rebuilt.
    const oldest = store.conversations.value.at(-1)
    await store.fullSync()
    expect(store.conversations.value.at(-1)).toBe(oldest)
    // A record gone from the covered range leaves.
    chat.all = many(450).filter((record) => record.id !== 'C2Cu0010')
    await store.fullSync()
    expect(ids(store)).not.toContain('C2Cu0010')
    expect(store.conversations.value).toHaveLength(449)
  })

  // [what fails, the read, which pages fail, what reads again: the store's own later sync, or the user's next page]
  const laterSync = () => vi.advanceTimersByTimeAsync(SYNC_RETRY_DELAY_MS)
  it.each([
    ['the first page', (store) => store.loadFirstPage(), () => true, laterSync],
    ['a later page', (store) => store.loadMore(), (cursor) => cursor !== '', (store) => store.loadMore()],
    ['a sync, at its first page', (store) => store.fullSync(), () => true, laterSync],
    ['a sync, at a later page', (store) => store.fullSync(), (cursor) => cursor !== '', laterSync],
  ])('a failed read of %s keeps every row and the paging; a later read brings the list', async (_, read, failing, again) => {
    const { store, chat } = setup({ all: many(130) })
    store.bindAccount('me')
    await store.loadFirstPage()
    const rows = store.conversations.value
    chat.failing = failing
    await read(store)
    expect(store.conversations.value).toBe(rows)
    expect([store.state.nextCursor, store.state.finished, store.state.prefetchPhase]).toEqual(['40', false, ''])
    chat.failing = () => false
    const calls = chat.calls.length
    await again(store)
    expect(chat.calls.length).toBeGreaterThan(calls)
    expect(store.conversations.value.length).toBeGreaterThan(rows.length)
  })

  it('merges a pushed change into the list, leaving the others as they are; a whole list still replaces it', () => {
    const { store } = setup()
    store.bindAccount('me')
    store.onConversationsChanged([conv('C2Ca', { sortTimeMs: T0 - 1000 }), conv('C2Cb', { sortTimeMs: T0 - 2000 }), conv('C2Cc', { sortTimeMs: T0 - 3000 })])
    const [a, b] = store.conversations.value
    const cases = [
      ['a changed one moves to its place', [conv('C2Cc', { sortTimeMs: T0, previewBody: 'hi', unread: 1 })], [], ['C2Cc', 'C2Ca', 'C2Cb']],
      ['a new one joins', [conv('C2Cd', { sortTimeMs: T0 - 1500 })], [], ['C2Cc', 'C2Ca', 'C2Cd', 'C2Cb']],
      ['a deleted one leaves', [], ['C2Cd'], ['C2Cc', 'C2Ca', 'C2Cb']],
      ['a hidden sender stays out', [conv('C2Cnotice', { sortTimeMs: T0 + 1 })], [], ['C2Cc', 'C2Ca', 'C2Cb']],
    ]
    for (const [what, records, removedIds, order] of cases) {
      store.onConversationsChanged(records, { incremental: true, removedIds })
      expect(ids(store), what).toEqual(order)
      expect(
        store.conversations.value.filter((record) => record.id === 'C2Ca' || record.id === 'C2Cb'),
        what,
      ).toEqual([a, b])
      expect(store.conversations.value[1], what).toBe(a)
    }
    expect(store.conversations.value[0]).toMatchObject({ preview: 'hi', unread: 1 })
    const before = store.conversations.value
    store.onConversationsChanged([], { incremental: true, removedIds: ['C2Cgone'] })
    expect(store.conversations.value).toBe(before)

    store.onConversationsChanged([conv('C2Cb', { sortTimeMs: T0 - 2000 })])
    expect(ids(store)).toEqual(['C2Cb'])
    expect(store.conversations.value[0]).toBe(b)
  })

  it('hides business-notice senders and marks them read', () => {
    const { store, ops } = setup()
    store.bindAccount('me')
    store.onConversationsChanged([conv('C2Cnotice', { unread: 3 }), conv('C2Ca')])
    expect(ids(store)).toEqual(['C2Ca'])
    expect(ops.markConversationAsRead).toHaveBeenCalledWith('C2Cnotice')
  })
})

describe('drafts', () => {
  it('are kept per account, adopted from the service once unless local or open, and removed when blank', () => {
    const storage = memoryStorage({ active_user_id: '42', im_conversation_drafts_42: JSON.stringify({ C2Ca: 'mine', C2Cb: '  ', C2Cc: 5 }) })
    const { store, ops } = setup({ storage })
    store.bindAccount('me')
    expect(store.state.drafts).toEqual({ C2Ca: 'mine' })
    store.state.selectedId = 'C2Copen'
    store.onConversationsChanged([conv('C2Ca', { draftText: 'service' }), conv('C2Cd', { draftText: 'from service' }), conv('C2Copen', { draftText: 'x' })])
    expect(store.state.drafts).toEqual({ C2Ca: 'mine', C2Cd: 'from service' })
    store.setDraft('C2Cd', '')
    store.setDraft('C2Ca', '')
    expect(ops.setConversationDraft).toHaveBeenCalledWith('C2Ca', '')
    expect(storage.map.has('im_conversation_drafts_42')).toBe(false)
    store.setDraft('C2Ce', 'later')
    expect(JSON.parse(storage.get('im_conversation_drafts_42'))).toEqual({ C2Ce: 'later' })
  })

  it('asks the service once for the draft of a conversation being opened', async () => {
    const { store, ops } = setup()
    store.bindAccount('me')
    ops.getConversationDraft.mockResolvedValue('remote')
    expect(await store.draftFor('C2Cx')).toBe('remote')
    expect(await store.draftFor('C2Cy')).toBe('remote')
    ops.getConversationDraft.mockResolvedValue('')
    await store.draftFor('C2Cx')
    expect(ops.getConversationDraft).toHaveBeenCalledTimes(2)
  })
})

describe('new messages', () => {
  function ready(records, options) {
    const ctx = setup(options)
    ctx.store.bindAccount('me')
    ctx.store.onConversationsChanged(records)
    return ctx
  }

  it('moves the row to the top at once, counts unread and previews group senders', () => {
    const { store } = ready([conv('C2Ca', { sortTimeMs: T0 }), conv('GROUPg', { sortTimeMs: T0 - 5000, unread: 1 })])
    store.onMessagesReceived([msg('GROUPg', { nameCard: 'Card', nick: 'Nick', previewText: 'hello' })])
    expect(ids(store)).toEqual(['GROUPg', 'C2Ca'])
    expect(store.conversations.value[0]).toMatchObject({ unread: 2, preview: `${iso('Card')}: hello`, time: '12:01' })
  })

  it("names a group tip's operator in the row once, by remark, name card or nick, and leaves the unnamed as they are", async () => {
    const { store, chat, relations } = ready([conv('GROUPg', { sortTimeMs: T0 - 5000 }), conv('GROUPh', { sortTimeMs: T0 - 6000 })])
    relations.cached = (id) => (id === 'u7' ? { remark: '阿杰教练' } : null)
    chat.getGroupMemberProfiles = vi.fn(async (group, list) =>
      list.filter((id) => id === 'u8').map((userID) => ({ userID, nameCard: '打野位', nick: 'Eight' })),
    )
    chat.getUserProfiles = vi.fn(async (list) => list.filter((id) => id === 'u9').map((userID) => ({ userID, nick: '走了的人' })))
    // Time moves a few ms at a time: the sync 80 ms after new messages would bring the service's rows.
    const tip = (conversation, operator, text) =>
      msg(conversation, { type: 'TIMGroupTipElem', from: '@TIM#SYSTEM', previewText: text, text, tipOperatorId: operator })
    const cases = [
      ['u7', 'u7将 老王 踢出群组', `${iso('阿杰教练')}将 老王 踢出群组`],
      ['u8', 'u8退出群聊', `${iso('打野位')}退出群聊`],
      ['u9', 'u9 修改了群头像', `${iso('走了的人')} 修改了群头像`],
      ['u0', 'u0退出群聊', 'u0退出群聊'],
    ]
    for (const [operator, text, shown] of cases) {
      store.onMessagesReceived([tip('GROUPg', operator, text)])
      expect(store.conversations.value[0].preview).toBe(text)
      await vi.advanceTimersByTimeAsync(5)
      expect(store.conversations.value.find((row) => row.id === 'GROUPg').preview, operator).toBe(shown)
    }
    const asked = chat.getGroupMemberProfiles.mock.calls.length
    // Known names are used at once, per group: the same operator elsewhere is asked again.
    store.onMessagesReceived([tip('GROUPg', 'u8', 'u8退出群聊')])
    expect(store.conversations.value[0].preview).toBe(`${iso('打野位')}退出群聊`)
    store.onMessagesReceived([tip('GROUPh', 'u8', 'u8退出群聊')])
    await vi.advanceTimersByTimeAsync(5)
    expect(chat.getGroupMemberProfiles.mock.calls.slice(asked)).toEqual([['h', ['u8']]])
  })

  it('leaves the rows as they are for silent deletes and typing signals, and tells nobody', () => {
    const { store, told } = ready([conv('C2Ca', { sortTimeMs: T0 }), conv('C2Cb', { sortTimeMs: T0 - 5000, unread: 1, previewBody: 'kept' })])
    const silent = msg('C2Cb', { isSilentDeleted: true })
    store.onMessagesReceived([silent, msg('C2Cb', { isTypingStatus: true })])
    expect(ids(store)).toEqual(['C2Ca', 'C2Cb'])
    expect(store.conversations.value[1]).toMatchObject({ unread: 1, preview: 'kept' })
    expect(told.messagesApplied).toEqual([])
  })

  it.each([
    ['visible and focused', true, true, true],
    ['section elsewhere', false, true, false],
    ['window in the background', true, false, false],
  ])('marks the open conversation read only when %s', (_, chatsVisible, active, read) => {
    const { store, ops, chat } = ready([conv('C2Ca', { unread: 0 })], { windowActive: () => active })
    store.state.selectedId = 'C2Ca'
    store.state.chatsVisible = chatsVisible
    store.onMessagesReceived([msg('C2Ca')])
    expect(ops.markConversationAsRead.mock.calls.some(([id]) => id === 'C2Ca')).toBe(read)
    expect(chat.scheduleSendReadReceipts).toHaveBeenCalledTimes(read ? 1 : 0)
    expect(store.conversations.value[0].unread).toBe(read ? 0 : 1)
  })

  it('sends one read report at a time for a burst into the open conversation, and one more after it', async () => {
    const { store, ops } = ready([conv('C2Ca', { unread: 0 })], { windowActive: () => true })
    let answer
    ops.markConversationAsRead.mockImplementation(() => new Promise((resolve) => (answer = resolve)))
    store.state.selectedId = 'C2Ca'
    store.state.chatsVisible = true
    for (let n = 0; n < 50; n += 1) store.onMessagesReceived([msg('C2Ca')])
    const reports = () => ops.markConversationAsRead.mock.calls.filter(([id]) => id === 'C2Ca').length
    expect(reports()).toBe(1)
    answer()
    await vi.waitFor(() => expect(reports()).toBe(2))
    answer()
    await Promise.resolve()
    expect(reports()).toBe(2)
  })

  it('reads nothing of the open conversation behind the lock screen, and reads it once unlocked in front', async () => {
    const lock = { on: true, announce: null }
    const inFront = { value: true }
    const { store, ops, told } = setup({ lock, windowActive: () => !lock.on && inFront.value })
    const { loading, stop } = store.start()
    await loading
    store.onConversationsChanged([conv('C2Ca', { unread: 2 }), conv('C2Cb', { unread: 1 })])
    store.select('C2Ca')
    store.onMessagesReceived([msg('C2Ca')])
    expect([ops.markConversationAsRead.mock.calls, store.conversations.value.find((r) => r.id === 'C2Ca').unread]).toEqual([[], 3])

    inFront.value = false
    lock.on = false
    lock.announce(false)
    expect(ops.markConversationAsRead.mock.calls).toEqual([])
    inFront.value = true
    lock.announce(false)
    expect(ops.markConversationAsRead.mock.calls).toEqual([['C2Ca']])
    expect(told.conversationRead).toEqual([['C2Ca']])
    expect(store.conversations.value.find((r) => r.id === 'C2Cb').unread).toBe(1)
    stop()
    expect(lock.announce).toBeNull()
  })

  it("tells of a batch once its rows are as the batch left them, with the business notices' unread", () => {
    const { store, told } = ready([conv('C2Ca', { title: 'Alice', unread: 1 }), conv('GROUPg', { sortTimeMs: T0 - 5000 })])
    const batch = [msg('C2Ca', { previewText: 'one' }), msg('C2Ca', { previewText: 'two' }), msg('GROUPg', { isTypingStatus: true })]
    store.onMessagesReceived(batch)
    expect(told.messagesApplied).toHaveLength(1)
    const [[{ messages, rows, platformUnread }]] = told.messagesApplied
    expect(messages).toEqual(batch.slice(0, 2))
    expect(rows).toBe(store.conversations.value)
    expect(rows.find((record) => record.id === 'C2Ca')).toMatchObject({ title: 'Alice', unread: 3, preview: 'two' })
    expect(platformUnread).toBe(2)
  })

  it("adds the business and interaction notices' unread to the badge, each at least 0", () => {
    const { store, notices, communityNotices, told } = ready([conv('C2Ca', { unread: 4 })])
    store.state.totalUnread = 4
    communityNotices.unreadTotal.value = 3
    store.refreshBadge()
    expect(told.unreadChanged.at(-1)).toEqual([4 + 2 + 3])
    notices.unreadTotal.value = -5
    communityNotices.unreadTotal.value = Number.NaN
    store.refreshBadge()
    expect(told.unreadChanged.at(-1)).toEqual([4])
  })

  it('hands business notices to the notice store and marks them read', () => {
    const { store, notices, ops, told } = ready([conv('C2Ca')])
    const notice = msg('C2Cnotice', {
      from: 'notice',
      isPlatformNotice: true,
      type: 'TIMCustomElem',
      customData: JSON.stringify({ title: '订单', content: '已接单', targetType: 'PROVIDER_ORDER_HALL' }),
    })
    store.onMessagesReceived([notice])
    expect(notices.bumpNoticeRevision).toHaveBeenCalledTimes(1)
    expect(ops.markConversationAsRead).toHaveBeenCalledWith('C2Cnotice')
    expect(told.messagesApplied[0][0]).toMatchObject({ messages: [notice], platformUnread: 2 })
  })

  it("tells the counts only once a business notice's count has come, so its popup row is not taken by the old one", async () => {
    const { store, notices, told } = ready([conv('C2Ca', { unread: 1 })])
    let counted
    notices.unreadTotal.value = 0
    notices.bumpNoticeRevision.mockImplementation(() => new Promise((resolve) => (counted = resolve)))
    const before = told.unreadCountsChanged.length
    store.onMessagesReceived([msg('C2Cnotice', { from: 'notice', isPlatformNotice: true, type: 'TIMCustomElem', customData: '{}' })])
    store.refreshBadge()
    expect(told.unreadCountsChanged.length).toBe(before)
    notices.unreadTotal.value = 1
    counted()
    await vi.waitFor(() => expect(told.unreadCountsChanged.at(-1)[0].platformUnread).toBe(1))
  })

  it('tells of a conversation read here, by opening it or by the action', async () => {
    const { store, told } = ready([conv('C2Ca', { unread: 2 }), conv('C2Cb', { unread: 1 }), conv('C2Cc')])
    store.select('C2Ca')
    await store.runAction('mark-read', 'C2Cb')
    // Nothing unread, nothing to tell: a row opened again, or read while it is open.
    store.select('C2Cc')
    store.select('C2Ca')
    store.onMessagesReceived([msg('C2Ca')])
    expect(told.conversationRead).toEqual([['C2Ca'], ['C2Cb']])
  })

  it("acknowledges the open conversation with the SDK's own messages, and only under the membership right", () => {
    for (const allowed of [true, false]) {
      const { store, chat } = ready([conv('C2Ca')], { receiptsAllowed: allowed })
      store.state.selectedId = 'C2Ca'
      const sdkMessage = { ID: 'sdk-1', conversationID: 'C2Ca', from: 'a', needReadReceipt: true }
      store.onMessagesReceived([msg('C2Ca', { messageID: 'sdk-1', sdkMessage })])
      const [context, delay] = chat.scheduleSendReadReceipts.mock.calls[0]
      expect([context.isReadStatusEnabled, context.currentConversationId, context.getMessages(), delay]).toEqual([allowed, 'C2Ca', [sdkMessage], 120])
    }
  })

  it('reads what arrived while the chats section was elsewhere once it shows the conversation again, with the cached messages', () => {
    const sdkMessage = { ID: 'sdk-2', conversationID: 'C2Ca', from: 'a', needReadReceipt: true }
    const cached = { initialized: true, messages: [msg('C2Ca', { sdkMessage })] }
    const { store, ops, chat, told } = ready([conv('C2Ca')], { messageCache: { read: () => cached } })
    store.select('C2Ca')
    store.setChatsVisible(false)
    store.onMessagesReceived([msg('C2Ca')])
    expect([store.conversations.value[0].unread, ops.markConversationAsRead.mock.calls]).toEqual([1, []])
    store.setChatsVisible(true)
    expect(store.conversations.value[0].unread).toBe(0)
    expect(ops.markConversationAsRead.mock.calls).toEqual([['C2Ca']])
    expect(told.conversationRead).toEqual([['C2Ca']])
    expect(chat.scheduleSendReadReceipts.mock.calls[0][0].getMessages()).toEqual([sdkMessage])
  })

  it('reads the open conversation when it is opened again (a popup row for it)', () => {
    const { store, ops } = ready([conv('C2Ca')], { windowActive: () => false })
    store.select('C2Ca')
    store.onMessagesReceived([msg('C2Ca')])
    expect(store.conversations.value[0].unread).toBe(1)
    store.select('C2Ca')
    expect([store.conversations.value[0].unread, ops.markConversationAsRead.mock.calls]).toEqual([0, [['C2Ca']]])
  })

  it("tells each row's unread count when one changes: new, read here, read elsewhere", () => {
    const { store, told } = ready([conv('C2Ca'), conv('C2Cb', { unread: 2, sortTimeMs: T0 - 1 })])
    const counts = () => told.unreadCountsChanged.map(([{ rows }]) => rows.filter((r) => r.unread > 0).map((r) => [r.id, r.unread]))
    store.onMessagesReceived([msg('C2Ca')])
    store.select('C2Cb')
    // Read on another device: the service's record says 0.
    store.onConversationsChanged([conv('C2Ca', { unread: 0, sortTimeMs: T0 + 60_000 }), conv('C2Cb', { sortTimeMs: T0 - 1 })])
    expect(counts()).toEqual([
      [['C2Cb', 2]],
      [
        ['C2Ca', 1],
        ['C2Cb', 2],
      ],
      [['C2Ca', 1]],
      [],
    ])
  })

  it("rebuilds a silently deleted last message's preview from the cache, never showing its text", async () => {
    const cache = {
      initialized: true,
      messages: [msg('C2Ca', { previewText: 'still fine' }), msg('C2Ca', { previewText: 'moderated', isSilentDeleted: true })],
    }
    const { store } = ready([conv('C2Ca', { previewBody: 'moderated', lastMessageIsSilentDeleted: true }), conv('C2Cb', { sortTimeMs: T0 - 1 })], {
      messageCache: { read: (id) => (id === 'C2Ca' ? cache : { initialized: false, messages: [] }) },
    })
    expect(store.conversations.value[0]).toMatchObject({ id: 'C2Ca', preview: 'still fine' })

    // Deleted while listed: the cache drops it in its own listener; the row follows a turn later.
    store.onMessagesReceived([msg('C2Cb', { previewText: 'bad words', sortTimeMs: T0 + 60_000 })])
    expect(store.conversations.value[0]).toMatchObject({ id: 'C2Cb', preview: 'bad words' })
    store.onMessagesReceived([msg('C2Cb', { isSilentDeleted: true })])
    await vi.advanceTimersByTimeAsync(0)
    expect(store.conversations.value[0].preview).toBe('')
  })

  it('requests a sync 80 ms after new messages', async () => {
    const { store, chat } = ready([conv('C2Ca')])
    store.onMessagesReceived([msg('C2Ca')])
    chat.calls.length = 0
    await vi.advanceTimersByTimeAsync(640)
    expect(chat.calls).toEqual([{ cursor: '', count: 100 }])
  })
})

describe('presence, actions and reset', () => {
  it('subscribes peers only when presence is allowed, and drops everything when it is turned off', async () => {
    const off = setup({ presence: false })
    off.store.bindAccount('me')
    off.store.onConversationsChanged([conv('C2Ca')])
    await off.store.refreshPresence()
    expect(off.ops.subscribeUserStatus).not.toHaveBeenCalled()
    expect(off.store.conversations.value[0].online).toBe(false)

    let allowed = true
    const { ops } = setup()
    const on = createConversationListStore({
      chat: fakeChat([]),
      ops,
      storage: memoryStorage(),
      open: createOpenConversation(),
      events: createConversationListEvents(),
      messageCache: { isSynced: () => true, loadFirstPage: async () => ({ ok: true }) },
      presenceAllowed: () => allowed,
      deviceModelAllowed: () => true,
    })
    on.bindAccount('me')
    on.onConversationsChanged([conv('C2Ca'), conv('GROUPg')])
    await vi.waitFor(() => expect(ops.subscribeUserStatus).toHaveBeenCalledWith(['a']))
    expect(on.conversations.value.find((r) => r.id === 'C2Ca')).toMatchObject({ online: true, onlineLabel: 'PC在线' })
    await on.refreshPresence()
    expect(ops.getUserStatus).toHaveBeenCalledTimes(1)
    allowed = false
    await on.refreshPresence()
    expect(ops.unsubscribeAllUserStatus).toHaveBeenCalled()
    expect(on.conversations.value.find((r) => r.id === 'C2Ca')).toMatchObject({ online: false, onlineLabel: '' })
    expect(on.presenceOf('a')).toBeNull()
    allowed = true
    await on.refreshPresence()
    expect(on.presenceOf('a')).toEqual({ online: true, label: 'PC在线' })
  })

  it("watches the friends as well as the peers of the list, and keeps each one's presence", async () => {
    const { ops, relations, store } = setup({ presence: true })
    relations.state.friends = [{ imUserId: 'friend' }, { imUserId: 'a' }]
    store.bindAccount('me')
    store.onConversationsChanged([conv('C2Ca')])
    await store.refreshPresence({ force: true })
    expect(ops.getUserStatus.mock.calls.at(-1)[0].sort()).toEqual(['a', 'friend'])
    expect(store.presenceOf('friend')).toEqual({ online: true, label: '在线' })
    store.applyStatuses([{ userID: 'friend', statusType: 2 }])
    expect([store.presenceOf('friend'), store.presenceOf('a')]).toEqual([
      { online: false, label: '离线' },
      { online: true, label: '在线' },
    ])
    expect(store.presenceOf('stranger')).toBeNull()
  })

  it('asks for the presence of friends a reloaded mutual list brings', async () => {
    const { ops, relations, store } = setup({ presence: true, all: [conv('C2Ca')] })
    relations.state = reactive({ friends: [] })
    const { loading, stop } = store.start()
    await loading
    await vi.advanceTimersByTimeAsync(0)
    expect(ops.getUserStatus.mock.calls.at(-1)[0]).toEqual(['a'])
    relations.state.friends = [{ imUserId: 'friend' }]
    await vi.advanceTimersByTimeAsync(0)
    expect(ops.getUserStatus.mock.calls.at(-1)[0].sort()).toEqual(['a', 'friend'])
    expect(store.presenceOf('friend')).toEqual({ online: true, label: '在线' })
    stop()
  })

  it('syncs again when the page becomes visible', async () => {
    const { store, chat } = setup({ all: [conv('C2Ca')] })
    const { loading, stop } = store.start()
    await loading
    await vi.advanceTimersByTimeAsync(5000)
    chat.calls.length = 0
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible')
    document.dispatchEvent(new Event('visibilitychange'))
    await vi.advanceTimersByTimeAsync(120)
    expect(chat.calls).toEqual([{ cursor: '', count: 100 }])
    visibility.mockRestore()
    stop()
  })

  it('pins at once and syncs; failures answer the service text', async () => {
    const { store, ops } = setup()
    store.bindAccount('me')
    store.onConversationsChanged([conv('C2Ca', { sortTimeMs: T0 }), conv('C2Cb', { sortTimeMs: T0 - 1 })])
    expect(await store.runAction('pin', 'C2Cb')).toEqual({ ok: true, message: '' })
    expect(ids(store)).toEqual(['C2Cb', 'C2Ca'])
    ops.deleteConversation.mockRejectedValueOnce(new Error('删除会话失败'))
    expect(await store.runAction('delete', 'C2Ca')).toEqual({ ok: false, message: '删除会话失败' })
    expect(ids(store)).toContain('C2Ca')
    store.state.selectedId = 'C2Ca'
    expect(await store.runAction('delete', 'C2Ca')).toEqual({ ok: true, message: '' })
    expect(store.state.selectedId).toBe('')
    expect(await store.runAction('clear', 'C2Cb')).toEqual({ ok: true, message: '聊天记录已清空' })
    expect(await store.runAction('explode', 'C2Cb')).toMatchObject({ ok: false })
  })

  it('an account switch empties the list, drafts, counters and subscriptions and drops late answers', async () => {
    const storage = memoryStorage({ active_user_id: '1', im_conversation_drafts_1: JSON.stringify({ C2Ca: 'draft of one' }) })
    const { store, chat, ops, told } = setup({ all: [conv('C2Ca', { unread: 2 })], presence: true, storage })
    store.bindAccount('one')
    await store.loadFirstPage()
    await vi.waitFor(() => expect(ops.subscribeUserStatus).toHaveBeenCalled())
    let release
    chat.getConversationList = () => new Promise((resolve) => (release = resolve))
    store.state.finished = false
    const late = store.loadMore()
    storage.set('active_user_id', '2')
    const resetsBefore = told.reset.length
    expect(store.bindAccount('two')).toBe(true)
    release({ list: [conv('C2Cstale')], nextCursor: '', finished: true })
    await late
    expect(store.conversations.value).toEqual([])
    expect(store.state).toMatchObject({ totalUnread: 0, selectedId: '', account: 'two' })
    expect(store.state.drafts).toEqual({})
    expect(ops.unsubscribeAllUserStatus).toHaveBeenCalled()
    expect(told.reset).toHaveLength(resetsBefore + 1)
    expect(told.unreadChanged.at(-1)).toEqual([0])
  })

  it('follows a chat account that signed in under the running list', () => {
    const { store, chat, storage } = setup()
    store.bindAccount('me')
    store.onConversationsChanged([conv('C2Cold', { unread: 4 })])
    store.setDraft('C2Cold', 'old draft')
    chat.getLoginUserId = () => 'other'
    storage.set('active_user_id', '43')
    store.onConversationsChanged([conv('C2Cnew')])
    expect(ids(store)).toEqual(['C2Cnew'])
    expect(store.state.account).toBe('other')
    expect(store.state.drafts).toEqual({})
  })
})
