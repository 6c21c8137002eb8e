import { describe, expect, it, vi } from 'vitest'
import { createOpenConversation } from '../../../../session/openConversation.js'
import { ARRIVAL_FRAME_MS, KEPT_CONVERSATIONS, KEPT_MESSAGES, TRIM_DELAY_MS, applyUpdate, createMessageCache, mergeMessages } from '../messageCache.js'
import { isolated as iso } from '../../../../shared/format/isolate.js'

const msg = (id, extra = {}) => ({ messageID: id, conversationID: 'C2Cpeer', kind: 'c2c', text: `t${id}`, previewText: `t${id}`, ...extra })
const ids = (list) => list.map((message) => message.messageID)

// A chat client over one conversation's history (oldest first), pages of `size` from the end.
function fakeChat(history, { size = 3, failFirst = 0 } = {}) {
  let failures = failFirst
  const getMessageList = vi.fn(async (id, cursor) => {
    if (failures > 0) {
      failures -= 1
      return { ok: false, list: [], nextCursor: '', finished: true }
    }
    const end = cursor ? history.findIndex((message) => message.messageID === cursor) : history.length
    const start = Math.max(0, end - size)
    return { ok: true, list: history.slice(start, end), nextCursor: start > 0 ? history[start].messageID : '', finished: start === 0 }
  })
  return { getMessageList }
}

function setup(history, options) {
  vi.useFakeTimers()
  const chat = fakeChat(history, options)
  let clock = 1000
  const cache = createMessageCache({ chat, now: () => clock++ })
  return { cache, chat }
}

describe('mergeMessages', () => {
  it.each([
    [
      'keeps the first position and the last content',
      [
        [msg('a'), msg('b')],
        [msg('b', { text: 'new' }), msg('c')],
      ],
      ['a', 'b', 'c'],
      'new',
    ],
    ['drops messages without an id', [[msg('a'), { text: 'x' }, msg('')], [msg('b')]], ['a', 'b'], 'tb'],
    [
      'older page in front of cached ones',
      [
        [msg('1'), msg('2')],
        [msg('2'), msg('3')],
      ],
      ['1', '2', '3'],
      't2',
    ],
  ])('%s', (_, lists, order, secondText) => {
    const merged = mergeMessages(...lists)
    expect(ids(merged)).toEqual(order)
    expect(merged[1].text).toBe(secondText)
  })
})

describe('paging', () => {
  const history = Array.from({ length: 8 }, (_, i) => msg(String(i + 1)))

  it('shares one first-page request, then pages older ones in front until finished', async () => {
    const { cache, chat } = setup(history)
    const [a, b] = await Promise.all([cache.loadFirstPage('C2Cpeer'), cache.loadFirstPage('C2Cpeer')])
    expect(a).toEqual({ ok: true })
    expect(b).toEqual({ ok: true })
    expect(chat.getMessageList).toHaveBeenCalledTimes(1)
    expect(ids(cache.read('C2Cpeer').messages)).toEqual(['6', '7', '8'])
    expect(cache.read('C2Cpeer')).toMatchObject({ initialized: true, sdkSynced: true, finished: false, nextCursor: '6', hydratedFromDisk: false })

    const [older, again] = await Promise.all([cache.loadOlder('C2Cpeer'), cache.loadOlder('C2Cpeer')])
    expect(older).toEqual({ ok: true, added: 3 })
    expect(again).toEqual({ ok: true, added: 3 })
    expect(chat.getMessageList).toHaveBeenCalledTimes(2)
    expect(ids(cache.read('C2Cpeer').messages)).toEqual(['3', '4', '5', '6', '7', '8'])
    await cache.loadOlder('C2Cpeer')
    expect(cache.read('C2Cpeer').finished).toBe(true)
    await cache.loadOlder('C2Cpeer')
    expect(chat.getMessageList).toHaveBeenCalledTimes(3)
  })

  it('retries a failed first page once after 180 ms, and reports a second failure', async () => {
    const { cache, chat } = setup(history, { failFirst: 1 })
    const loading = cache.loadFirstPage('C2Cpeer')
    await vi.advanceTimersByTimeAsync(180)
    expect(await loading).toEqual({ ok: true })
    expect(chat.getMessageList).toHaveBeenCalledTimes(2)

    const failing = setup(history, { failFirst: 2 })
    const second = failing.cache.loadFirstPage('C2Cpeer')
    await vi.advanceTimersByTimeAsync(180)
    expect(await second).toEqual({ ok: false })
    expect(failing.cache.read('C2Cpeer')).toMatchObject({ initialized: false, messages: [] })
  })

  it('reads an absent cache as empty, finished and not initialized', () => {
    const { cache } = setup([])
    expect(cache.read('nope')).toEqual({ messages: [], nextCursor: '', finished: true, initialized: false, sdkSynced: false, hydratedFromDisk: false })
  })

  it('keeps a local echo sent while the first page was on its way', async () => {
    const { cache } = setup(history)
    cache.setOpen('C2Cpeer')
    const loading = cache.loadFirstPage('C2Cpeer')
    cache.adaptor.insertLocal('C2Cpeer', msg('local-1', { status: 'unSend' }))
    await loading
    expect(ids(cache.read('C2Cpeer').messages)).toEqual(['6', '7', '8', 'local-1'])
    cache.adaptor.replaceLocal('C2Cpeer', 'local-1', msg('9'))
    expect(ids(cache.read('C2Cpeer').messages)).toEqual(['6', '7', '8', '9'])
  })
})

describe('limits', () => {
  it('keeps 12 caches besides none, the open one counting, and cuts the others to their newest 150', async () => {
    const { cache } = setup([])
    const many = Array.from({ length: 200 }, (_, i) => msg(`m${i}`))
    for (let i = 0; i < 14; i++) {
      cache.adaptor.insertLocal(`C${i}`, msg('x'))
      if (i === 0) for (const message of many) cache.adaptor.insertLocal('C0', message)
    }
    cache.setOpen('C1')
    for (const message of many) cache.adaptor.insertLocal('C1', message)
    await vi.advanceTimersByTimeAsync(TRIM_DELAY_MS)
    const kept = Array.from({ length: 14 }, (_, i) => `C${i}`).filter((id) => cache.read(id).messages.length)
    expect(kept).toHaveLength(KEPT_CONVERSATIONS)
    // The open one stays whole; the least recently touched ones went.
    expect(cache.read('C1').messages).toHaveLength(201)
    expect(kept).not.toContain('C0')
    expect(kept).not.toContain('C2')
  })

  it('cuts a closed conversation to its newest 150 with the cursor at the oldest kept one', async () => {
    const { cache } = setup([])
    for (let i = 0; i < 160; i++) cache.adaptor.insertLocal('C2Cpeer', msg(String(i)))
    await vi.advanceTimersByTimeAsync(TRIM_DELAY_MS)
    const record = cache.read('C2Cpeer')
    expect(record.messages).toHaveLength(KEPT_MESSAGES)
    expect(record).toMatchObject({ nextCursor: '10', finished: false })
  })
})

describe('updates', () => {
  const revoked = (extra = {}) => ({
    messageID: 'a',
    conversationID: 'GROUPg',
    kind: 'group',
    isRevoked: true,
    from: 'admin',
    isSelf: false,
    nick: '',
    ...extra,
  })

  it.each([
    ['c2c own', { kind: 'c2c', isSelf: true }, {}, '您撤回了一条消息'],
    ['c2c peer', { kind: 'c2c', isSelf: false }, {}, '对方撤回了一条消息'],
    ['group own', { kind: 'group', isSelf: true }, {}, '您撤回了一条消息'],
    ['group by admin (marker)', { kind: 'group', isSelf: false }, { cloudCustomData: '{"revokeByAdmin":"true"}' }, '管理员撤回了一条消息'],
    ['group member by name card', { kind: 'group', isSelf: false, nameCard: '小明' }, {}, `${iso('小明')}撤回了一条消息`],
    ['group member without names', { kind: 'group', isSelf: false, from: '' }, {}, '有人撤回了一条消息'],
  ])('revoke line: %s', (_, old, update, line) => {
    const next = applyUpdate({ messageID: 'a', from: 'u1', text: 'hello', ...old }, revoked({ kind: old.kind, ...update }))
    expect(next.text).toBe(line)
    expect(next.previewText).toBe(line)
    expect(next.from).toBe(old.from ?? 'u1')
    expect(next.isSelf).toBe(old.isSelf)
  })

  it('matches by id or by sequence and random, removes silent deletes, appends only live ones', async () => {
    const { cache } = setup([])
    cache.adaptor.insertLocal('GROUPg', { ...msg('a'), conversationID: 'GROUPg', rawMessage: { sequence: 5, random: 7 }, nick: 'old' })
    cache.adaptor.insertLocal('GROUPg', { ...msg('b'), conversationID: 'GROUPg' })
    cache.applyUpdates([
      { messageID: 'other-id', conversationID: 'GROUPg', rawMessage: { sequence: 5, random: 7 }, text: 'edited', isEdited: true, nick: '' },
      { messageID: 'b', conversationID: 'GROUPg', isSilentDeleted: true },
      { messageID: 'c', conversationID: 'GROUPg', isRevoked: true },
      { messageID: 'd', conversationID: 'GROUPg', text: 'late' },
    ])
    const list = cache.read('GROUPg').messages
    expect(list.map((message) => [message.text, message.nick ?? ''])).toEqual([
      ['edited', 'old'],
      ['late', ''],
    ])
  })

  it('keeps a peer read mark once set and clears the receipt request', () => {
    const read = applyUpdate({ messageID: 'a', isPeerRead: true, needReadReceipt: true }, { messageID: 'a', isPeerRead: false })
    expect(read).toMatchObject({ isPeerRead: true, needReadReceipt: false })
  })

  it('appends new messages only to initialized or open caches', () => {
    const { cache } = setup([])
    cache.appendMessages('C2Cx', [msg('1')])
    expect(cache.read('C2Cx').messages).toEqual([])
    cache.setOpen('C2Cx')
    cache.appendMessages('C2Cx', [msg('1')])
    expect(ids(cache.read('C2Cx').messages)).toEqual(['1'])
  })
})

describe('received messages', () => {
  it('apply silent deletes, drop typing signals and join the open conversation and the loaded ones, once each', async () => {
    vi.useFakeTimers()
    const open = createOpenConversation()
    const cache = createMessageCache({ chat: fakeChat([msg('1'), msg('2')]), open })
    await cache.loadFirstPage('C2Cpeer')
    // The list opened a conversation the view has not loaded yet.
    open.id = 'C2Copen'
    cache.setOpen('C2Copen')
    const elsewhere = (id, conversationID) => msg(id, { conversationID })
    cache.receive([
      msg('1', { isSilentDeleted: true }),
      msg('typing', { isTypingStatus: true }),
      msg('3'),
      elsewhere('o1', 'C2Copen'),
      elsewhere('x1', 'C2Cother'),
    ])
    cache.receive([msg('3'), msg('3')])
    // Arrivals join at the next frame.
    await vi.advanceTimersByTimeAsync(ARRIVAL_FRAME_MS)
    expect(ids(cache.read('C2Cpeer').messages)).toEqual(['2', '3'])
    expect(ids(cache.read('C2Copen').messages)).toEqual(['o1'])
    expect(cache.read('C2Cother').messages).toEqual([])
  })
})

describe('a burst into the open conversation', () => {
  // The chat client's store holds every message, the arrivals too; frames run when the test says.
  async function opened(start = 30) {
    vi.useFakeTimers()
    const history = Array.from({ length: start }, (_, i) => msg(`h${i}`))
    const chat = fakeChat(history, { size: 20 })
    const open = createOpenConversation()
    const frames = []
    const cache = createMessageCache({ chat, open, frame: (fn) => frames.push(fn) })
    open.id = 'C2Cpeer'
    cache.setOpen('C2Cpeer')
    await cache.loadFirstPage('C2Cpeer')
    let sent = 0
    const arrive = (count) => {
      for (let i = 0; i < count; i++) {
        const message = msg(`n${sent++}`)
        history.push(message)
        cache.receive([message])
      }
    }
    const frame = () => frames.splice(0).forEach((fn) => fn())
    const shown = () => ids(cache.read('C2Cpeer').messages)
    // Pages older rows back in until the conversation's start.
    const pageBack = async () => {
      while (!cache.read('C2Cpeer').finished) await cache.loadOlder('C2Cpeer')
    }
    return { cache, history, arrive, frame, shown, pageBack, frames }
  }

  it('applies the arrivals of one frame in one list update', async () => {
    const { cache, arrive, frame, shown, frames } = await opened()
    const before = cache.revision.value
    arrive(40)
    expect([cache.revision.value, frames.length, shown().length]).toEqual([before, 1, 20])
    frame()
    expect(cache.revision.value).toBe(before + 1)
    expect(shown().slice(-2)).toEqual(['n38', 'n39'])
  })

  it.each([
    ['one large frame', [3000]],
    ['many small frames', Array.from({ length: 60 }, () => 17)],
    ['frames around the window', [KEPT_MESSAGES - 20, 1, KEPT_MESSAGES, 2]],
  ])('keeps the window at the end through %s; paging back restores every message once', async (_, bursts) => {
    const { cache, history, arrive, frame, shown, pageBack } = await opened()
    for (const count of bursts) {
      arrive(count)
      frame()
      expect(shown().length).toBeLessThanOrEqual(KEPT_MESSAGES)
      expect(shown().at(-1)).toBe(history.at(-1).messageID)
    }
    expect(cache.read('C2Cpeer').finished).toBe(false)
    await pageBack()
    expect(shown()).toEqual(ids(history))
  })

  it.each([
    ['a few', 5],
    ['more than the window', KEPT_MESSAGES * 3],
  ])('while the user reads further up, holds %s arrivals, counts them, and gives them on the return to the end', async (_, count) => {
    const { cache, history, arrive, frame, shown, pageBack } = await opened()
    const reading = shown()
    cache.follow('C2Cpeer', false)
    arrive(count)
    frame()
    // A message delivered twice is counted once.
    cache.receive([history.at(-1)])
    frame()
    expect(shown()).toEqual(reading)
    expect(cache.read('C2Cpeer').unseen).toBe(count)
    cache.follow('C2Cpeer', true)
    expect(cache.read('C2Cpeer').unseen).toBe(0)
    expect(shown().length).toBeLessThanOrEqual(KEPT_MESSAGES)
    expect(shown().at(-1)).toBe(history.at(-1).messageID)
    await pageBack()
    expect(shown()).toEqual(ids(history))
  })

  it('keeps rows paged in while the user reads, and cuts them once the end shows again', async () => {
    const { cache, arrive, frame, shown, pageBack } = await opened(200)
    cache.follow('C2Cpeer', false)
    await pageBack()
    arrive(3)
    frame()
    expect(shown().length).toBe(200)
    cache.follow('C2Cpeer', true)
    expect(shown().length).toBe(KEPT_MESSAGES)
    expect(shown().at(-1)).toBe('n2')
  })

  it.each([
    ['a silent delete', (cache) => cache.receive([msg('n1', { isSilentDeleted: true })]), ['h29', 'n0', 'n2'], 'tn2'],
    ['an edit', (cache) => cache.applyUpdates([msg('n2', { text: 'edited' })]), ['h29', 'n0', 'n1', 'n2'], 'edited'],
  ])('applies %s to a message still waiting for its frame', async (_, update, tail, lastText) => {
    const { cache, arrive, frame, shown } = await opened()
    arrive(3)
    update(cache)
    frame()
    expect(shown().slice(-tail.length)).toEqual(tail)
    expect(cache.read('C2Cpeer').messages.at(-1).text).toBe(lastText)
  })

  it('drops the arrivals of a frame still due when the account is cleared', async () => {
    const { cache, arrive, frame } = await opened()
    arrive(3)
    cache.drop()
    frame()
    expect(cache.read('C2Cpeer').messages).toEqual([])
  })
})

describe('the end of a sign-in', () => {
  // A signed-in chat client whose pages answer when the test says so.
  function signedInChat() {
    const waiting = []
    const chat = {
      isLoggedIn: true,
      sessionGeneration: 0,
      getMessageList: vi.fn(() => new Promise((resolve) => waiting.push((list) => resolve({ ok: true, list, nextCursor: '', finished: true })))),
      signOut() {
        chat.sessionGeneration += 1
        chat.isLoggedIn = false
      },
      signIn() {
        chat.isLoggedIn = true
      },
    }
    return { chat, answer: (list) => waiting.shift()(list) }
  }

  it('keeps out a page asked for before the clear that arrives after it', async () => {
    const { chat, answer } = signedInChat()
    const cache = createMessageCache({ chat })
    const loading = cache.loadFirstPage('C2Cpeer')
    const older = cache.loadOlder('C2Cpeer')
    cache.clear()
    answer([msg('first-account')])
    expect(await loading).toEqual({ ok: false })
    expect(await older).toEqual({ ok: true, added: 0 })
    expect(cache.read('C2Cpeer').messages).toEqual([])
  })

  it('drops its pages without shutting: the same account reads them afresh, and a page asked before the drop stays out', async () => {
    const { chat, answer } = signedInChat()
    const cache = createMessageCache({ chat })
    const stale = cache.loadFirstPage('C2Cpeer')
    cache.drop()
    answer([msg('before-drop')])
    expect(await stale).toEqual({ ok: false })
    const loading = cache.loadFirstPage('C2Cpeer')
    answer([msg('after-drop')])
    expect(await loading).toEqual({ ok: true })
    expect(ids(cache.read('C2Cpeer').messages)).toEqual(['after-drop'])
  })

  it.each([
    ['the chat still signed in as the ending account', () => {}],
    ['the chat signed out', (chat) => chat.signOut()],
  ])('refuses loads and new messages after the clear with %s', async (_, after) => {
    const { chat } = signedInChat()
    const cache = createMessageCache({ chat })
    cache.clear()
    after(chat)
    cache.setOpen('C2Cpeer')
    expect(await cache.loadFirstPage('C2Cpeer')).toEqual({ ok: false })
    expect(await cache.loadOlder('C2Cpeer')).toEqual({ ok: false, added: 0 })
    cache.appendMessages('C2Cpeer', [msg('1')])
    cache.adaptor.insertLocal('C2Cpeer', msg('local'))
    expect(chat.getMessageList).not.toHaveBeenCalled()
    expect(cache.read('C2Cpeer').messages).toEqual([])
  })

  it("loads the next account's first page, which a page of the ended sign-in does not disturb", async () => {
    const { chat, answer } = signedInChat()
    const cache = createMessageCache({ chat })
    const stale = cache.loadFirstPage('C2Cpeer')
    cache.clear()
    chat.signOut()
    chat.signIn()
    const loading = cache.loadFirstPage('C2Cpeer')
    answer([msg('first-account')])
    expect(await stale).toEqual({ ok: false })
    // Still one request of the next account in flight: a second caller shares it.
    expect(cache.loadFirstPage('C2Cpeer')).toBe(loading)
    answer([msg('next-account')])
    expect(await loading).toEqual({ ok: true })
    expect(ids(cache.read('C2Cpeer').messages)).toEqual(['next-account'])
    expect(chat.getMessageList).toHaveBeenCalledTimes(2)
  })
})
