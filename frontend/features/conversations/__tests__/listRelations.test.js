// The list's relations and badges: friend titles and close friends from the mutual list,
// VIP badges asked once per user, the group role, the pending group applications and the
// account boundary.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { watchEffect } from 'vue'
import { RELATION_CACHE_MAX, RELATION_FRESH_MS, createListRelations } from '../stores/listRelations.js'

const relation = (imUserId, fields = {}) => ({
  userId: '1',
  imUserId,
  nickname: `nick ${imUserId}`,
  remark: '',
  mutual: true,
  care: false,
  official: false,
  ...fields,
})

function setup({ store } = {}) {
  let applicationListener = null
  const chat = {
    login: 'me',
    getLoginUserId: () => chat.login,
    getGroupList: vi.fn(async () => [
      { groupID: 'g1', role: 'Owner' },
      { groupID: 'g2', role: 'Member' },
    ]),
    getGroupApplications: vi.fn(async () => [{}, {}]),
    listeners: new Map(),
    on: vi.fn((event, listener) => {
      chat.listeners.set(event, listener)
      if (event !== 'groupApplicationChanged') return () => chat.listeners.delete(event)
      applicationListener = listener
      return () => (applicationListener = null)
    }),
    tell: (event, ...args) => chat.listeners.get(event)?.(...args),
  }
  const repository = {
    listAll: vi.fn(async () => [relation('a', { remark: '阿A', care: true }), relation('b')]),
    overlay: vi.fn(async (ids) => ids.map((id) => relation(id, { mutual: false, official: id === 'svc' }))),
    userVip: vi.fn(async (id) => (id === 'a' ? { vipLevel: 3, vipIconUrl: 'https://x/v3.png' } : { vipLevel: null, vipIconUrl: null })),
  }
  const relations = createListRelations({ chat, repository, ...(store ? { store } : {}) })
  return { relations, chat, repository, changeApplications: () => applicationListener?.() }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('the list relations', () => {
  it('gives friend titles, close friends, official accounts and group roles once started', async () => {
    const { relations } = setup()
    relations.start()
    await vi.runAllTimersAsync()
    await relations.ensureRelations(['a', 'stranger', 'svc'])
    expect([relations.titleOf('a'), relations.titleOf('b'), relations.titleOf('stranger'), relations.titleOf('nobody')]).toEqual(['阿A', 'nick b', '', ''])
    expect(relations.careIds()).toEqual(['a'])
    expect(relations.officialIds()).toEqual(['svc'])
    expect([relations.isGroupOwner('g1'), relations.isGroupOwner('g2')]).toEqual([true, false])
  })

  it('asks for a peer the service knows nothing of once, a failed read again, and a peer whose relation changed again', async () => {
    const { relations, chat, repository } = setup()
    relations.start()
    await vi.runAllTimersAsync()
    repository.overlay.mockImplementation(async () => [])
    await relations.ensureRelations(['none'])
    await relations.ensureRelations(['none'])
    repository.overlay.mockRejectedValueOnce(new Error('offline'))
    await relations.ensureRelations(['down'])
    await relations.ensureRelations(['down'])
    chat.tell('followListUpdated', { kind: 'followers', userIDs: ['none'], isAdd: true })
    await vi.advanceTimersByTimeAsync(400)
    await relations.ensureRelations(['none', 'down'])
    expect(repository.overlay.mock.calls).toEqual([[['none']], [['down']], [['down']], [['none']]])
  })

  it('reads the friends, the named relations and the group roles again when the chat service tells of a change', async () => {
    const { relations, chat, repository } = setup()
    const stop = relations.start()
    await vi.runAllTimersAsync()
    await relations.ensureRelations(['a', 'x'])
    for (const mock of [repository.listAll, repository.overlay, chat.getGroupList]) mock.mockClear()
    chat.tell('followListUpdated', { kind: 'mutual', userIDs: ['a'], isAdd: false })
    chat.tell('followListUpdated', { kind: 'followers', userIDs: ['x'], isAdd: true })
    chat.tell('blacklistUpdated', { userIDs: ['stranger-never-seen'] })
    chat.tell('groupListUpdated', [])
    await vi.advanceTimersByTimeAsync(399)
    expect([repository.listAll.mock.calls.length, chat.getGroupList.mock.calls.length]).toEqual([0, 1])
    await vi.advanceTimersByTimeAsync(1)
    expect(repository.listAll).toHaveBeenCalledTimes(1)
    // Relations already known are read again at once, in one call; unknown ones wait for their rows.
    expect(repository.overlay.mock.calls).toEqual([['a', 'x']].map((ids) => [ids]))
    stop()
    chat.tell('groupListUpdated', [])
    await vi.runAllTimersAsync()
    expect(chat.getGroupList).toHaveBeenCalledTimes(1)
  })

  it('asks each VIP once, at most 80 at a time', async () => {
    const { relations, repository } = setup()
    relations.bind('me')
    const many = ['a', ...Array.from({ length: 100 }, (_, i) => `u${i}`)]
    await relations.ensureVip(many)
    await relations.ensureVip(['a', 'u0'])
    expect(repository.userVip).toHaveBeenCalledTimes(80)
    expect(relations.vipOf('a')).toEqual({ vipLevel: 3, vipIconUrl: 'https://x/v3.png' })
  })

  // Rows read their peer's badge and title: answers for the peers of rows scrolled in
  // later leave the rows already drawn alone.
  it("re-runs a reader of one peer's badge and title only for that peer's answers", async () => {
    const { relations } = setup({ store: { get: () => null, set: () => {}, remove: () => {} } })
    relations.bind('me')
    const runs = []
    const stop = watchEffect(() => runs.push([relations.vipOf('a')?.vipLevel ?? null, relations.titleOf('a')]), { flush: 'sync' })
    await relations.ensureVip(['b', 'c'])
    await relations.ensureRelations(['b', 'c'])
    expect(runs).toEqual([[null, '']])
    await relations.ensureVip(['a'])
    await relations.ensureRelations(['a'])
    expect(runs).toEqual([
      [null, ''],
      [3, ''],
      [3, ''],
    ])
    stop()
  })

  it('counts group applications at start and 300 ms after each change notice', async () => {
    const { relations, chat, changeApplications } = setup()
    relations.start()
    await vi.advanceTimersByTimeAsync(0)
    expect(relations.state.groupApplicationCount).toBe(2)
    chat.getGroupApplications.mockResolvedValueOnce([{}, {}, {}])
    changeApplications()
    await vi.advanceTimersByTimeAsync(299)
    expect(relations.state.groupApplicationCount).toBe(2)
    await vi.advanceTimersByTimeAsync(1)
    expect(relations.state.groupApplicationCount).toBe(3)
  })

  it("drops the last account's data and its late answers; a failed load keeps what was there", async () => {
    const { relations, repository } = setup()
    relations.start()
    await vi.runAllTimersAsync()
    let answer
    repository.listAll.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const pending = relations.loadFriends()
    relations.bind('someone-else')
    answer([relation('late', { care: true })])
    await pending
    expect([relations.careIds(), relations.titleOf('a'), relations.state.groupApplicationCount]).toEqual([[], '', 0])

    relations.bind('me-again')
    await relations.loadFriends()
    repository.listAll.mockRejectedValueOnce(new Error('down'))
    await relations.loadFriends()
    expect(relations.careIds()).toEqual(['a'])
  })

  it('tells the first friends load apart from an empty list, a failed load included', async () => {
    const { relations, repository } = setup()
    let fail
    repository.listAll.mockReturnValueOnce(new Promise((_, reject) => (fail = reject)))
    relations.start()
    expect(relations.state.friendsLoaded).toBe(false)
    fail(new Error('down'))
    await vi.runAllTimersAsync()
    expect(relations.state.friendsLoaded).toBe(true)
    relations.bind('someone-else')
    expect(relations.state.friendsLoaded).toBe(false)
  })

  it("keeps the relation cache per chat account in the given sealed store, never in the web view's storage", async () => {
    const held = new Map()
    const store = { get: (key) => held.get(key) ?? null, set: (key, value) => held.set(key, value), remove: (key) => held.delete(key) }
    const first = setup({ store })
    first.relations.bind('me')
    first.repository.overlay.mockResolvedValueOnce([relation('b', { userId: '2', remark: '秘密备注', blocked: true })])
    await first.relations.relationOf('b')
    await vi.advanceTimersByTimeAsync(300)
    const saved = JSON.parse(held.get('social_follow_overlay_v2::me'))
    expect(saved).toEqual([['b', { at: expect.any(Number), value: expect.objectContaining({ remark: '秘密备注', blocked: true }) }]])
    expect(globalThis.localStorage?.length ?? 0).toBe(0)

    // Another client of the same account reads it back without asking; a stale entry is asked again.
    const second = setup({ store })
    second.relations.bind('me')
    expect(await second.relations.relationOf('b')).toMatchObject({ remark: '秘密备注', blocked: true })
    expect(second.repository.overlay).not.toHaveBeenCalled()
    vi.advanceTimersByTime(RELATION_FRESH_MS)
    const third = setup({ store })
    third.relations.bind('me')
    expect(third.relations.cached('b')).toBeNull()
    third.relations.bind('other')
    expect(third.relations.cached('b')).toBeNull()
  })

  it('writes back only the newest entries', async () => {
    const held = new Map()
    const store = { get: (key) => held.get(key) ?? null, set: (key, value) => held.set(key, value), remove: () => {} }
    const { relations, repository } = setup({ store })
    relations.bind('me')
    repository.overlay.mockResolvedValueOnce(Array.from({ length: RELATION_CACHE_MAX }, (_, i) => relation(`old${i}`, { userId: String(i + 1) })))
    await relations.ensureRelations(['x'])
    vi.advanceTimersByTime(1000)
    repository.overlay.mockResolvedValueOnce([relation('newest', { userId: '9' })])
    await relations.ensureRelations(['newest'])
    await vi.advanceTimersByTimeAsync(300)
    const saved = JSON.parse(held.get('social_follow_overlay_v2::me'))
    expect(saved).toHaveLength(RELATION_CACHE_MAX)
    expect(saved[0][0]).toBe('newest')
  })
})
