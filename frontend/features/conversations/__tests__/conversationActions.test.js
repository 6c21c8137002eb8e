// @vitest-environment node
// The relation and group actions of the list: each action's server or chat call, what
// happens to the row, the toast text; a failure keeps the row and answers the error.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../../test/memoryStorage.js'
import { createConversationListEvents } from '../../../session/conversationListEvents.js'
import { createOpenConversation } from '../../../session/openConversation.js'
import { createConversationListStore } from '../stores/conversationListStore.js'

const row = (id) => ({
  id,
  kind: id.startsWith('GROUP') ? 'group' : 'c2c',
  userId: id.startsWith('C2C') ? id.slice(3) : '',
  title: `title ${id}`,
  previewBody: 'hi',
  unread: 0,
  pinned: false,
  muted: true,
  sortTimeMs: 1000,
  atInfoList: [],
  atInfoSynced: true,
})
const PEER = { userId: '1930000000000000002', imUserId: 'peer', nickname: '演示大神', following: true, mutual: true, care: false, blocked: false, remark: '' }

function setup({ relation = PEER } = {}) {
  const list = [row('C2Cpeer'), row('GROUPg1')]
  const chat = {
    getLoginUserId: () => 'me',
    getConversationList: vi.fn(async () => ({ list, nextCursor: '', finished: true })),
    getTotalUnreadCount: async () => 0,
    quitGroup: vi.fn(async () => {}),
    scheduleSendReadReceipts: vi.fn(),
    on: vi.fn(() => () => {}),
  }
  const ops = {
    pinConversation: vi.fn(async () => {}),
    setConversationMuted: vi.fn(async () => {}),
    deleteConversation: vi.fn(async () => {}),
    markConversationAsRead: vi.fn(async () => {}),
    setConversationDraft: vi.fn(async () => {}),
    getConversationDraft: vi.fn(async () => ''),
    unsubscribeAllUserStatus: vi.fn(async () => {}),
  }
  const repository = {
    follow: vi.fn(async () => ({})),
    unfollow: vi.fn(async () => ({})),
    setCare: vi.fn(async () => ({})),
    block: vi.fn(async () => ({})),
    unblock: vi.fn(async () => ({})),
    updateRemark: vi.fn(async () => ({})),
  }
  const groups = { dissolve: vi.fn(async () => {}) }
  const relations = {
    state: { platformUnread: 0 },
    relationOf: vi.fn(async () => relation),
    cached: vi.fn(() => relation),
    reloadRelation: vi.fn(async () => relation),
    refreshGroups: vi.fn(async () => {}),
  }
  const raiseEvent = vi.fn()
  const store = createConversationListStore({
    chat,
    ops,
    repository,
    groups,
    relations,
    raiseEvent,
    storage: memoryStorage({ active_user_id: '42' }),
    open: createOpenConversation(),
    events: createConversationListEvents(),
    messageCache: { isSynced: () => true, loadFirstPage: vi.fn(async () => ({ ok: true })) },
    presenceAllowed: () => false,
    isHiddenPeer: () => false,
  })
  return { store, chat, ops, repository, groups, relations, raiseEvent }
}

const ids = (store) => store.conversations.value.map((record) => record.id)

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

async function loaded(options) {
  const parts = setup(options)
  parts.store.bindAccount('me')
  await parts.store.loadFirstPage()
  return parts
}

describe('relation and group actions', () => {
  // action, conversation, options, the call made (from the parts), whether the row goes, toast
  const TABLE = [
    ['follow', 'C2Cpeer', undefined, ({ repository }) => [repository.follow, [PEER.userId]], false, '已关注'],
    ['unfollow', 'C2Cpeer', undefined, ({ repository }) => [repository.unfollow, [PEER.userId]], false, '已取消关注'],
    ['set-care', 'C2Cpeer', undefined, ({ repository }) => [repository.setCare, [PEER.userId, true]], false, '已添加密友'],
    ['unset-care', 'C2Cpeer', undefined, ({ repository }) => [repository.setCare, [PEER.userId, false]], false, '已取消密友'],
    ['uncare', 'C2Cpeer', undefined, ({ repository }) => [repository.setCare, [PEER.userId, false]], false, '已取消密友'],
    ['set-remark', 'C2Cpeer', { remark: '阿杰' }, ({ repository }) => [repository.updateRemark, [PEER.userId, '阿杰']], false, '备注已更新'],
    ['unblock', 'C2Cpeer', undefined, ({ repository }) => [repository.unblock, [PEER.userId]], false, '操作成功'],
    ['block', 'C2Cpeer', undefined, ({ repository }) => [repository.block, [PEER.userId]], true, '操作成功'],
    ['quit-group', 'GROUPg1', undefined, ({ chat }) => [chat.quitGroup, ['g1']], true, '操作成功'],
    ['dismiss-group', 'GROUPg1', undefined, ({ groups }) => [groups.dissolve, ['g1']], true, '操作成功'],
  ]

  it.each(TABLE)('%s makes its call, changes the row as it should and answers its toast', async (action, id, options, callOf, leaves, toast) => {
    const parts = await loaded()
    parts.store.select(id)
    expect(await parts.store.runAction(action, id, options)).toEqual({ ok: true, message: toast })
    const [fn, args] = callOf(parts)
    expect(fn).toHaveBeenCalledWith(...args)
    expect(ids(parts.store).includes(id)).toBe(!leaves)
    if (leaves) {
      expect(parts.ops.deleteConversation).toHaveBeenCalledWith(id)
      expect(parts.store.state.selectedId).toBe('')
    }
    if (id.startsWith('C2C')) expect(parts.relations.reloadRelation).toHaveBeenCalledWith('peer')
  })

  it.each(TABLE)('%s that fails keeps the row and answers the error text', async (action, id, options, callOf) => {
    const parts = await loaded()
    const [fn] = callOf(parts)
    fn.mockRejectedValueOnce(new Error('服务开小差了'))
    expect(await parts.store.runAction(action, id, options)).toEqual({ ok: false, message: '服务开小差了' })
    expect(ids(parts.store)).toContain(id)
    expect(parts.ops.deleteConversation).not.toHaveBeenCalled()
  })

  it('falls back to the action’s own text when the failure has none', async () => {
    const parts = await loaded()
    parts.repository.block.mockRejectedValueOnce(new Error(''))
    expect(await parts.store.runAction('block', 'C2Cpeer')).toEqual({ ok: false, message: '拉黑失败' })
    parts.chat.quitGroup.mockRejectedValueOnce(new Error(''))
    expect(await parts.store.runAction('quit-group', 'GROUPg1')).toEqual({ ok: false, message: '操作失败' })
  })

  it('unmutes before blocking, and a failing unmute does not stop the block', async () => {
    const parts = await loaded()
    parts.ops.setConversationMuted.mockRejectedValueOnce(new Error('x'))
    expect((await parts.store.runAction('block', 'C2Cpeer')).ok).toBe(true)
    expect(parts.ops.setConversationMuted).toHaveBeenCalledWith(expect.objectContaining({ id: 'C2Cpeer' }), false)
    expect(parts.ops.setConversationMuted.mock.invocationCallOrder[0]).toBeLessThan(parts.repository.block.mock.invocationCallOrder[0])
  })

  it('leaves a group even when deleting its conversation fails, and refreshes the groups', async () => {
    const parts = await loaded()
    parts.ops.deleteConversation.mockRejectedValueOnce(new Error('x'))
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(await parts.store.runAction('quit-group', 'GROUPg1')).toEqual({ ok: true, message: '操作成功' })
    expect(ids(parts.store)).not.toContain('GROUPg1')
    await vi.advanceTimersByTimeAsync(80)
    expect(parts.relations.refreshGroups).toHaveBeenCalled()
  })

  it('refuses without a call what it cannot do: an unknown peer, an uncached close friend, a remark without text, a relation on a group', async () => {
    const unknown = await loaded({ relation: null })
    expect(await unknown.store.runAction('follow', 'C2Cpeer')).toEqual({ ok: false, message: '用户信息缺失，请稍后重试' })
    expect(await unknown.store.runAction('uncare', 'C2Cpeer')).toEqual({ ok: false, message: '密友资料尚未同步，请稍后重试' })
    const known = await loaded()
    expect((await known.store.runAction('set-remark', 'C2Cpeer')).ok).toBe(false)
    expect((await known.store.runAction('follow', 'GROUPg1')).ok).toBe(false)
    expect((await known.store.runAction('quit-group', 'C2Cpeer')).ok).toBe(false)
    for (const parts of [unknown, known]) for (const fn of Object.values(parts.repository)) expect(fn).not.toHaveBeenCalled()
  })

  it("opens the report dialog for the peer's account with the chat's server id", async () => {
    const parts = await loaded()
    expect(await parts.store.runAction('report', 'C2Cpeer')).toEqual({ ok: true, message: '' })
    expect(parts.raiseEvent).toHaveBeenCalledWith('zq:open-report-dialog', {
      sceneType: 'CHAT',
      targetPublicUserId: PEER.userId,
      targetDisplayName: 'title C2Cpeer',
      conversationId: 'c2c_peer',
    })
  })
})
