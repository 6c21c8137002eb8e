// The conversation view's rules without the component: opening and paging a conversation
// (answers of a conversation left dropped), the first-unread and "@" jumps, the group's
// data kept to the open group, and the idle typewriter.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive, ref } from 'vue'
import { LOCK_STATE_CHANGED_EVENT, raisePageEvent } from '../../../../app/events.js'
import { storage } from '../../../../app/storage.js'
import { toast } from '../../../../app/ui/toast.js'
import { runInScope, stopScopes } from '../../../../test/scope.js'
import { forbiddenWordList } from '../../stores/forbiddenWordList.js'
import { LOCATE_FAILURES } from '../messageJumps.js'
import { revokedTexts } from '../revokedTexts.js'
import { useChatCenterPane } from '../useChatCenterPane.js'
import { MEMBER_STATES_DELAY_MS } from '../useConversationGroup.js'
import { IDLE_PAIRS, useIdleTypewriter } from '../useIdleTypewriter.js'

const c2c = { id: 'C2Cu2', kind: 'c2c', title: '阿杰', userId: 'u2' }
const groupOf = (id) => ({ id: `GROUP${id}`, kind: 'group', title: id, groupId: id })
const message = (n, fields = {}) => ({ messageID: `m${n}`, type: 'TIMTextElem', from: 'u2', isSelf: false, sequence: n, text: `第 ${n} 条`, ...fields })

const deferred = () => {
  let resolve
  const promise = new Promise((ok) => (resolve = ok))
  return { promise, resolve }
}

// A message cache: `records[id]` is what it holds; `pages[id]` the older pages it hands
// out, oldest last; `synced` the conversations it has in full.
function fakeCache({ records = {}, pages = {}, synced = [] } = {}) {
  const state = reactive({ records })
  const read = (id) => state.records[id] ?? { messages: [], initialized: false, sdkSynced: false, finished: false }
  const put = (id, older) => (state.records[id] = { ...read(id), initialized: true, sdkSynced: true, messages: [...older, ...read(id).messages] })
  return {
    state,
    read,
    setOpen: vi.fn(),
    isSynced: (id) => synced.includes(id),
    isPending: () => false,
    loadFirstPage: vi.fn(async (id) => (put(id, []), { ok: true })),
    loadOlder: vi.fn(async (id) => {
      const page = pages[id]?.shift()
      if (!page) return { ok: false }
      put(id, page)
      if (!pages[id].length) state.records[id].finished = true
      return { ok: true }
    }),
  }
}

function fakeChat(overrides = {}) {
  return {
    getLoginUserId: () => 'me',
    markConversationAsRead: vi.fn(),
    getGroupProfile: vi.fn(async (id) => ({ groupID: id, name: id, role: 'Member', notice: '' })),
    getGroupsInfo: vi.fn(async () => [{ memberCount: 12 }]),
    getGroupOnlineMemberCount: vi.fn(async () => 3),
    getGroupMemberProfiles: vi.fn(async (_, ids) => ids.map((userID) => ({ userID, role: 'Member', muteTime: 0 }))),
    ...overrides,
  }
}

function setup({ cache = fakeCache(), chat = fakeChat(), focusMessage = vi.fn(async () => true), inFront, ...rest } = {}) {
  const props = reactive({
    conversation: c2c,
    conversations: [],
    openedUnread: 0,
    openedAtInfoList: [],
    officialUserIds: [],
    officialStaffIds: [],
    focusedMessageId: '',
    cache,
    chat,
    repository: { groupNumber: vi.fn(async (id) => `N-${id}`), groupNotice: vi.fn(async () => '') },
    ...rest,
  })
  const events = []
  const list = ref({ focusMessage })
  const pane = runInScope(() => useChatCenterPane(props, (...event) => events.push(event), { list, composer: ref(null), ...(inFront ? { inFront } : {}) }))
  return { props, events, pane, cache, chat, focusMessage }
}

const flush = async () => {
  for (let i = 0; i < 6; i += 1) {
    await Promise.resolve()
    await nextTick()
  }
}

beforeEach(() => {
  vi.spyOn(forbiddenWordList, 'refresh').mockImplementation(() => {})
  vi.spyOn(revokedTexts, 'load').mockImplementation(() => {})
  vi.spyOn(toast, 'info').mockImplementation(() => {})
})
afterEach(() => {
  stopScopes()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('opening a conversation', () => {
  it.each([
    ['not in the cache yet: its first page, then read', {}, { firstPage: 1, read: 1, failed: false }],
    ['in the cache in full: read at once', { synced: ['C2Cu2'] }, { firstPage: 0, read: 1, failed: false }],
    ['whose first page fails: the retry shows, nothing is read', { failFirst: true }, { firstPage: 1, read: 0, failed: true }],
  ])('%s', async (_, { synced = [], failFirst = false }, { firstPage, read, failed }) => {
    const cache = fakeCache({ synced })
    if (failFirst) cache.loadFirstPage.mockResolvedValue({ ok: false })
    const { pane, chat } = setup({ cache })
    await flush()
    expect(cache.loadFirstPage).toHaveBeenCalledTimes(firstPage)
    expect(chat.markConversationAsRead).toHaveBeenCalledTimes(read)
    expect([pane.loading.value, pane.olderFailed.value]).toEqual([false, failed])
  })

  it.each([
    ['the user sees it', true, 1],
    ['another section shows, or the window is unfocused', false, 0],
  ])('reads a message arriving while %s', async (_, seen, reads) => {
    const cache = fakeCache({ synced: ['C2Cu2'], records: { C2Cu2: { messages: [message(1)], initialized: true, sdkSynced: true } } })
    const { chat } = setup({ cache, inFront: () => seen })
    await flush()
    chat.markConversationAsRead.mockClear()
    cache.state.records.C2Cu2 = { ...cache.read('C2Cu2'), messages: [message(1), message(2)] }
    await flush()
    expect(chat.markConversationAsRead).toHaveBeenCalledTimes(reads)
  })

  it('drops the first page of a conversation left, and its loading state with it', async () => {
    const slow = deferred()
    const cache = fakeCache({ synced: ['C2Cu3'] })
    cache.loadFirstPage.mockReturnValueOnce(slow.promise)
    const { props, pane, chat } = setup({ cache })
    expect(pane.loading.value).toBe(true)
    props.conversation = { ...c2c, id: 'C2Cu3' }
    await flush()
    slow.resolve({ ok: true })
    await flush()
    expect(chat.markConversationAsRead.mock.calls).toEqual([['C2Cu3']])
    expect(pane.loading.value).toBe(false)
  })

  it('pages older history one request at a time, and says when a page failed', async () => {
    const cache = fakeCache({ synced: ['C2Cu2'], records: { C2Cu2: { messages: [message(5)], initialized: true, sdkSynced: true } }, pages: { C2Cu2: [] } })
    const slow = deferred()
    cache.loadOlder.mockReturnValueOnce(slow.promise)
    const { pane } = setup({ cache })
    pane.loadOlder()
    pane.loadOlder()
    expect(cache.loadOlder).toHaveBeenCalledTimes(1)
    slow.resolve({ ok: false })
    await flush()
    expect([pane.loadingOlder.value, pane.olderFailed.value]).toEqual([false, true])
  })
})

describe('behind the lock screen', () => {
  // As the lock screen sets it: stored first, then announced.
  const setLocked = (locked) => {
    storage.set('lock_screen_password', locked ? 'record' : '')
    storage.set('lock_screen_enabled', locked ? '1' : '0')
    raisePageEvent(LOCK_STATE_CHANGED_EVENT, { locked })
  }
  afterEach(() => {
    storage.remove('lock_screen_enabled')
    storage.remove('lock_screen_password')
  })

  it('reads nothing of what arrives or opens while locked, and all of it once unlocked', async () => {
    const cache = fakeCache({ synced: ['C2Cu2'], records: { C2Cu2: { messages: [message(1)], initialized: true, sdkSynced: true } } })
    setLocked(true)
    const { chat } = setup({ cache })
    cache.state.records.C2Cu2 = { ...cache.read('C2Cu2'), messages: [message(1), message(2)] }
    await flush()
    expect(chat.markConversationAsRead).not.toHaveBeenCalled()

    setLocked(false)
    await flush()
    expect(chat.markConversationAsRead.mock.calls).toEqual([['C2Cu2']])
    cache.state.records.C2Cu2 = { ...cache.read('C2Cu2'), messages: [message(1), message(2), message(3)] }
    await flush()
    expect(chat.markConversationAsRead).toHaveBeenCalledTimes(2)
  })

  it('leaves for later what arrived behind the lock while the window is hidden', async () => {
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden')
    const { chat } = setup({ cache: fakeCache() })
    await flush()
    chat.markConversationAsRead.mockClear()
    setLocked(true)
    setLocked(false)
    await flush()
    expect(chat.markConversationAsRead).not.toHaveBeenCalled()
    visibility.mockRestore()
  })
})

describe('jumps', () => {
  it('to the first unread pages older history until it is there, then marks it', async () => {
    const pages = {
      C2Cu2: [
        [message(9), message(10)],
        [message(7), message(8)],
      ],
    }
    const newest = Array.from({ length: 8 }, (_, i) => message(11 + i))
    const cache = fakeCache({ synced: ['C2Cu2'], records: { C2Cu2: { messages: newest, initialized: true, sdkSynced: true } }, pages })
    const { pane, focusMessage } = setup({ cache, openedUnread: 11 })
    expect(pane.firstUnread.value).toEqual({ count: 11, running: false })
    await pane.jumpToFirstUnread()
    expect(cache.loadOlder).toHaveBeenCalledTimes(2)
    expect(focusMessage).toHaveBeenCalledWith('m8')
    expect([pane.unreadDividerId.value, pane.firstUnread.value, pane.jumping.value]).toEqual(['m8', null, false])
  })

  it('to the first unread says so when the history ends first, and offers the button again', async () => {
    const cache = fakeCache({ synced: ['C2Cu2'], records: { C2Cu2: { messages: [message(1)], initialized: true, sdkSynced: true, finished: true } } })
    const { pane, focusMessage } = setup({ cache, openedUnread: 20 })
    await pane.jumpToFirstUnread()
    expect(toast.info).toHaveBeenCalledWith(LOCATE_FAILURES.unreadMissing)
    expect(focusMessage).not.toHaveBeenCalled()
    expect(pane.firstUnread.value).toEqual({ count: 20, running: false })
  })

  it('to an "@" takes the reminder away once its message is shown', async () => {
    const cache = fakeCache({ synced: ['GROUPg1'], records: { GROUPg1: { messages: [message(4), message(5)], initialized: true, sdkSynced: true } } })
    const atInfoList = [{ atType: 'at-me', sequence: 4 }]
    const { pane, events, focusMessage } = setup({ cache, conversation: groupOf('g1'), openedAtInfoList: atInfoList })
    expect(pane.atReminder.value.label).toBe('有人@我')
    await pane.jumpToAt()
    expect(focusMessage).toHaveBeenCalledWith('m4')
    expect(pane.atReminder.value).toBeNull()
    expect(events).toEqual([['at-reminder-used', { conversationId: 'GROUPg1', atInfoList: [] }]])
  })
})

describe('the open group', () => {
  it('keeps the answers of the group open now, not of one left', async () => {
    const slow = deferred()
    const chat = fakeChat()
    chat.getGroupProfile.mockReturnValueOnce(slow.promise)
    const { props, pane } = setup({ chat, conversation: groupOf('g1') })
    props.conversation = groupOf('g2')
    await flush()
    slow.resolve({ groupID: 'g1', name: 'g1', notice: '旧群公告' })
    await flush()
    expect(pane.groupProfile.value.groupID).toBe('g2')
    expect([pane.memberTotal.value, pane.onlineCount.value, pane.groupNumber.value]).toEqual([12, 3, 'N-g2'])
  })

  it('hides a dismissed notice until its text changes', async () => {
    const chat = fakeChat()
    chat.getGroupProfile.mockResolvedValue({ groupID: 'g1', notice: '周五聚餐' })
    const { pane } = setup({ chat, conversation: groupOf('g1') })
    await flush()
    expect(pane.notice.value).toBe('周五聚餐')
    pane.dismissNotice()
    expect(pane.notice.value).toBe('')
    pane.groupProfile.value = { ...pane.groupProfile.value, notice: '改到周六' }
    expect(pane.notice.value).toBe('改到周六')
  })

  it.each([
    ['an admin: the roles of the other senders shown', 'Admin', [['g1', ['u2', 'u3']]]],
    ['a member: none', 'Member', []],
  ])('for %s', async (_, role, calls) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const senders = [message(1, { from: 'u2' }), message(2, { from: 'me' }), message(3, { from: '@TIM#SYSTEM' }), message(4, { from: 'u3' })]
    const cache = fakeCache({ synced: ['GROUPg1'], records: { GROUPg1: { messages: senders, initialized: true, sdkSynced: true } } })
    const chat = fakeChat()
    chat.getGroupProfile.mockResolvedValue({ groupID: 'g1', role })
    const { pane } = setup({ cache, chat, conversation: groupOf('g1') })
    await flush()
    await vi.advanceTimersByTimeAsync(MEMBER_STATES_DELAY_MS)
    expect(chat.getGroupMemberProfiles.mock.calls).toEqual(calls)
    expect(Object.keys(pane.menuContext.value.memberStates)).toEqual(calls.length ? ['u2', 'u3'] : [])
  })

  it('names the operators that tips gave by chat id: remark, name card, nick, or the nick of one who left', async () => {
    const tip = (n, operator) => message(n, { type: 'TIMGroupTipElem', from: '@TIM#SYSTEM', text: `${operator}退出群聊`, tipOperatorId: operator })
    const tips = [tip(1, 'u1'), tip(2, 'u2'), tip(3, 'u3'), tip(4, 'gone'), tip(5, 'ghost'), message(6, { text: 'u2 说话' })]
    const cache = fakeCache({ synced: ['GROUPg1'], records: { GROUPg1: { messages: tips, initialized: true, sdkSynced: true } } })
    const chat = fakeChat({
      getGroupMemberProfiles: vi.fn(async () => [
        { userID: 'u2', nameCard: '打野位', nick: 'jie' },
        { userID: 'u3', nameCard: '', nick: '小白' },
      ]),
      getUserProfiles: vi.fn(async () => [{ userID: 'gone', nick: '老王' }]),
    })
    const { pane } = setup({ cache, chat, conversation: groupOf('g1'), remarkOf: (id) => (id === 'u1' ? '阿杰教练' : '') })
    await flush()
    expect(tips.map(pane.tipText).map((line) => line.replace(/[\u2068\u2069]/g, ''))).toEqual([
      '阿杰教练退出群聊',
      '打野位退出群聊',
      '小白退出群聊',
      '老王退出群聊',
      'ghost退出群聊',
      'u2 说话',
    ])
    expect(chat.getGroupMemberProfiles).toHaveBeenCalledWith('g1', ['u2', 'u3', 'gone', 'ghost'])
  })
})

describe('the idle view', () => {
  it('types the first title a character at a time and stops once a conversation opens', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const idle = ref(true)
    const view = runInScope(() => useIdleTypewriter(() => idle.value))
    const [title] = IDLE_PAIRS[0]
    expect(view.idleTitle.value).toBe(Array.from(title)[0])
    await vi.advanceTimersByTimeAsync(78 * (Array.from(title).length - 1))
    expect([view.idleTitle.value, view.idleTyping.value]).toEqual([title, 'sub'])
    idle.value = false
    await nextTick()
    const sub = view.idleSub.value
    await vi.advanceTimersByTimeAsync(10_000)
    expect(view.idleSub.value).toBe(sub)
  })

  it('shows the first pair whole and still, with no caret, when the user prefers reduced motion', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const view = runInScope(() => useIdleTypewriter(() => true, { reducedMotion: () => true }))
    await vi.advanceTimersByTimeAsync(10_000)
    expect([view.idleTitle.value, view.idleSub.value, view.idleTyping.value]).toEqual([...IDLE_PAIRS[0], null])
    expect(vi.getTimerCount()).toBe(0)
  })
})
