// @vitest-environment node
// The global search's scopes against fakes: a group found by its number beside the name
// matches, the newest keyword's answers only, community pages without repeats, providers
// from the market's page, results opening their sheets.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick } from 'vue'
import { SEARCH_DELAY_MS, groupRowLine, useGlobalSearch } from '../composables/useGlobalSearch.js'

function setup(overrides = {}) {
  const held = new Map([['active_user_id', '7']])
  const deps = {
    users: { searchUser: vi.fn(async () => null) },
    groups: { resolve: vi.fn(async (no) => (no === '12345678' ? { groupNo: no, imGroupId: 'gX', groupName: '远方的群' } : null)) },
    chat: {
      getGroupList: vi.fn(async () => [{ groupID: 'g1', name: '上分车队' }]),
      searchCloudGroups: vi.fn(async () => ({ cloudEnabled: false, list: [], unavailableReason: 'off' })),
      searchJoinedGroupMembers: vi.fn(async () => ({})),
      searchCloudMessages: vi.fn(async () => ({ cloudEnabled: true, list: [], nextCursor: '', finished: true })),
    },
    community: { search: vi.fn() },
    providers: { page: vi.fn(async () => ({ rows: [], total: 0 })) },
    raise: vi.fn(),
    messageSearch: () => true,
    store: { get: (key) => held.get(key) ?? null, set: (key, value) => held.set(key, value), remove: (key) => held.delete(key) },
    ...overrides,
  }
  const scope = effectScope()
  const search = scope.run(() => useGlobalSearch(deps))
  return { search, deps, held, stop: () => scope.stop() }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

const typed = async (search, word) => {
  search.keyword.value = word
  await nextTick()
  await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS)
}

describe('the global search', () => {
  it('finds a group by an eight-digit number in the "all" scope, joined or not', async () => {
    const { search, deps } = setup()
    await typed(search, '12345678')
    expect(search.sections.groups.items).toEqual([expect.objectContaining({ kind: 'number', groupID: 'gX', groupNo: '12345678', joined: false })])
    expect(deps.users.searchUser).toHaveBeenCalledWith('12345678')
    await typed(search, '上分')
    expect(search.sections.groups.items.map((row) => [row.kind, row.groupID])).toEqual([['joined', 'g1']])
    expect(deps.groups.resolve).toHaveBeenCalledTimes(1)
  })

  it("shows only the newest keyword's answers and keeps the keyword after typing stops", async () => {
    let answerOld
    const users = {
      searchUser: vi.fn((word) => (word === 'old' ? new Promise((resolve) => (answerOld = resolve)) : Promise.resolve({ userId: '2', username: 'new' }))),
    }
    const { search, held } = setup({ users })
    await typed(search, 'old')
    await typed(search, 'new')
    answerOld({ userId: '1', username: 'old' })
    await vi.advanceTimersByTimeAsync(2000)
    expect(search.sections.users.items.map((user) => user.username)).toEqual(['new'])
    expect(JSON.parse(held.get('search_history_all_7'))).toEqual(['new'])
  })

  it("pages a user's moments in the community scope without repeats", async () => {
    const row = (id) => ({ id, authorName: 'a', content: id })
    const community = {
      search: vi
        .fn()
        .mockResolvedValueOnce({ rows: Array.from({ length: 20 }, (_, i) => row(`m${i}`)), total: 25 })
        .mockResolvedValueOnce({ rows: [row('m19'), row('m20'), row('m21')], total: 25 }),
    }
    const { search } = setup({ community })
    search.scope.value = 'community'
    await nextTick()
    await typed(search, '10001')
    await search.loadMore('community')
    expect(community.search.mock.calls.map(([query]) => query)).toEqual([
      { userId: '10001', pageNum: 1, pageSize: 20 },
      { userId: '10001', pageNum: 2, pageSize: 20 },
    ])
    expect(search.sections.community.items.map((moment) => moment.id)).toHaveLength(22)
    expect(search.sections.community.finished).toBe(true)
  })

  it('pages chat messages by the cursor into one newest-first list, and a retry drops the page it replaced', async () => {
    const hit = (conversationID, messageID, timestampMs) => ({ conversationID, messageList: [{ messageID, text: '开黑吗', timestampMs }] })
    const pending = []
    const chat = {
      ...setup().deps.chat,
      searchCloudMessages: vi.fn((word, { cursor }) => new Promise((resolve) => pending.push({ cursor, resolve }))),
    }
    const { search } = setup({ chat })
    search.scope.value = 'messages'
    await nextTick()
    await typed(search, '开黑')
    pending[0].resolve({ cloudEnabled: true, list: [hit('C2Ca', 'm1', 1)], nextCursor: 'n1', finished: false })
    await vi.advanceTimersByTimeAsync(0)
    const more = search.loadMore('messages')
    const retried = search.retry('messages')
    pending[1].resolve({ cloudEnabled: true, list: [hit('C2Cb', 'm9', 9)], nextCursor: '', finished: true })
    pending[2].resolve({ cloudEnabled: true, list: [hit('C2Ca', 'm1', 1), hit('C2Cc', 'm5', 5)], nextCursor: 'n2', finished: false })
    await Promise.all([more, retried])
    expect(pending.map(({ cursor }) => cursor)).toEqual(['', 'n1', ''])
    expect(search.sections.messages.items.map((entry) => entry.message.messageID)).toEqual(['m5', 'm1'])
    expect([search.sections.messages.finished, search.sections.messages.more, search.sections.messages.loading]).toEqual([false, false, false])
  })

  it('searches providers through the market page in the "all" scope, keeping only those with a public id', async () => {
    const providers = {
      page: vi.fn(async () => ({
        rows: [
          { publicUserId: '10002', displayName: '阿狸' },
          { publicUserId: '', displayName: '无号' },
        ],
        total: 2,
      })),
    }
    const { search } = setup({ providers })
    await typed(search, '阿狸')
    expect(providers.page).toHaveBeenCalledWith({ pageNum: 1, pageSize: 20, keyword: '阿狸' })
    expect(search.sections.masters.items.map((row) => row.displayName)).toEqual(['阿狸'])
    providers.page.mockRejectedValueOnce(new Error(''))
    search.scope.value = 'masters'
    await vi.advanceTimersByTimeAsync(0)
    expect([search.sections.masters.error, search.sections.masters.items]).toEqual(['大神搜索失败', []])
  })

  it.each([
    ['openProvider', { publicUserId: '10002' }, { kind: 'provider', publicUserId: '10002' }],
    ['openMoment', { id: 'm7' }, { kind: 'moment', momentId: 'm7' }],
  ])('%s opens its detail sheet and remembers the keyword', async (action, row, sheet) => {
    const { search, deps, held } = setup()
    await typed(search, '上分')
    search[action](row)
    expect(deps.raise).toHaveBeenCalledWith('zq:open-detail-sheet', sheet)
    expect(JSON.parse(held.get('search_history_all_7'))).toEqual(['上分'])
  })

  it("opens the me section for one's own row and the profile card for another's", () => {
    const { search, deps } = setup()
    const card = vi.fn()
    expect([search.openUser({ isSelf: true, imUserId: 'me' }, card), card.mock.calls.length]).toEqual([true, 0])
    expect(deps.raise).toHaveBeenCalledWith('zq:open-me')
    expect([search.openUser({ isSelf: false, imUserId: 'u2' }, card), card.mock.calls.length, deps.raise.mock.calls.length]).toEqual([false, 1, 1])
  })

  it('names the joined groups for group hits in the message search', async () => {
    const { search } = setup()
    search.scope.value = 'messages'
    await typed(search, '开黑')
    expect([search.groupName('g1'), search.groupName('g2')]).toEqual(['上分车队', ''])
  })

  it.each([
    ['a group found by number', { kind: 'number', groupNo: '12345678', members: [] }, '群号 12345678'],
    ['members whose names matched, each isolated', { kind: 'joined', members: ['\u202E阿杰', '小车'] }, '群成员：\u2068阿杰\u2069、\u2068小车\u2069'],
    ['a joined group found by name', { kind: 'joined', members: [] }, '已加入群聊'],
  ])("a group row's second line: %s", (_, group, line) => {
    expect(groupRowLine(group)).toBe(line)
  })
})
