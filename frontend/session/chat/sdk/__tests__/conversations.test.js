// @vitest-environment node
// The layer's conversation list: loaded page by page at sign-in, then kept by pushes that
// carry only the conversations that changed, in and after a reconnect.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { EVENT, createChatSdk } from '../index.js'
import { scriptedNetwork } from './scriptedNetwork.js'

const conv = (id, orderKey, extra = {}) => ({ conversationID: id, orderKey, isPinned: false, unreadCount: 0, ...extra })
const ids = (event) => event.data.map((c) => c.conversationID)

async function signedIn(pages) {
  const network = scriptedNetwork()
  // Pages of the service's list, the next one named by its offset.
  network.answers.getConversationList = (params) => {
    const at = Number(params?.nextReqMessageID || 0)
    const last = at + 1 >= pages.length
    return { conversationList: pages[at], nextReqMessageID: last ? '' : String(at + 1), isFinished: last }
  }
  const sdk = createChatSdk({ socketUrl: 'ws://127.0.0.1:1/im/socket', WebSocket: network.WebSocket, backoff: { baseMs: 100, maxMs: 100 }, random: () => 0 })
  const lists = []
  const counts = []
  sdk.on(EVENT.CONVERSATION_LIST_UPDATED, (event) => lists.push(event))
  sdk.on(EVENT.TOTAL_UNREAD_MESSAGE_COUNT_UPDATED, (event) => counts.push(event.data))
  await sdk.login({ userID: 'alice', userSig: 'sig' })
  return { network, sdk, lists, counts }
}

describe('conversation list', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] }))
  afterEach(() => {
    vi.useRealTimers()
    vi.restoreAllMocks()
  })

  it('loads every page at sign-in, then merges each pushed change into the whole list in order', async () => {
    const { network, lists } = await signedIn([[conv('A', 300), conv('B', 200)], [conv('C', 100)]])
    expect(lists.map(ids)).toEqual([['A', 'B', 'C']])
    expect(lists[0].isSyncCompleted).toBe(true)

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const steps = [
      ['a newer message moves C up', [conv('C', 400)], ['C', 'A', 'B']],
      ['a pinned one goes first', [conv('B', 200, { isPinned: true })], ['B', 'C', 'A']],
      ['a deleted one leaves', [{ conversationID: 'A', isDeleted: true }], ['B', 'C']],
      ['a new one takes its place by time', [conv('D', 350)], ['B', 'C', 'D']],
      ['unpinned, B goes back by time; entries without an id are skipped', [conv('B', 200), { orderKey: 999 }, null], ['C', 'D', 'B']],
    ]
    let seq = 0
    for (const [what, changed, order] of steps) {
      network.made[0].push({ event: EVENT.CONVERSATION_LIST_UPDATED, data: changed, seq: ++seq })
      expect(ids(lists.at(-1)), what).toEqual(order)
      // A push names what it changed and is no completed sync.
      expect(lists.at(-1).changedConversationList, what).toEqual(changed.filter((entry) => entry?.conversationID))
      expect(lists.at(-1).isSyncCompleted, what).toBe(false)
    }
    expect(lists.at(-1).data.find((c) => c.conversationID === 'C').orderKey).toBe(400)
    expect(warn).toHaveBeenCalledTimes(2)

    // Not a list: nothing emitted, nothing lost.
    const emitted = lists.length
    network.made[0].push({ event: EVENT.CONVERSATION_LIST_UPDATED, data: { conversationID: 'E' }, seq: ++seq })
    expect(lists).toHaveLength(emitted)
    expect(warn).toHaveBeenCalledTimes(3)
    network.made[0].push({ event: EVENT.CONVERSATION_LIST_UPDATED, data: [conv('E', 1)], seq: seq + 1 })
    expect(ids(lists.at(-1))).toEqual(['C', 'D', 'B', 'E'])
  })

  it('applies every change a reconnect missed, and hands the list and count on once', async () => {
    const { network, lists, counts } = await signedIn([[conv('A', 300), conv('B', 200), conv('C', 100)]])
    const change = (seq, data) => ({ event: EVENT.CONVERSATION_LIST_UPDATED, data, seq })
    const count = (seq, data) => ({ event: EVENT.TOTAL_UNREAD_MESSAGE_COUNT_UPDATED, data, seq })
    network.answers.login = {
      userID: 'alice',
      seq: 6,
      resync: false,
      missed: [
        change(1, [conv('C', 500, { unreadCount: 1 })]),
        count(2, 1),
        change(3, [{ conversationID: 'A', isDeleted: true }]),
        count(4, 1),
        change(5, [conv('B', 600, { unreadCount: 1 })]),
        count(6, 2),
      ],
    }
    network.made[0].lose()
    await vi.advanceTimersByTimeAsync(200)
    expect(lists.slice(1).map(ids)).toEqual([['B', 'C']])
    // A catch-up hands the whole list on as a completed sync.
    expect(lists.at(-1)).toMatchObject({ isSyncCompleted: true })
    expect(lists.at(-1).changedConversationList).toBeUndefined()
    expect(lists.at(-1).data.map((c) => c.unreadCount)).toEqual([1, 1])
    expect(counts.slice(1)).toEqual([2])
    // Replayed changes are not applied twice when they arrive live as well.
    network.made.at(-1).push(change(5, [conv('B', 1)]))
    expect(ids(lists.at(-1))).toEqual(['B', 'C'])
    expect(lists).toHaveLength(2)
  })
})
