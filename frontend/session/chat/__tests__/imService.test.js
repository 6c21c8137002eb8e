// The chat client over a fake SDK: start and sign-in, the signature renewal and its
// retries, the received-message pipeline, realtime channels, read receipts and listing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { IM_KICKED_EVENT } from '../../../app/events.js'
import { applyChatBootstrapConfig, resetChatBootstrapConfig } from '../bootstrapConfig.js'
import { cutForReport, resetUnusualPayloadReports } from '../imDiagnostics.js'
import { CONVERSATION_LIST_WINDOW_MS, CREDENTIALS_EXPIRED_REASON, ImService, KICKED_REASON } from '../imService.js'
import { onRealtimeReconnected, onRealtimeSignal } from '../realtimeBus.js'
import { EVENT_NAMES, fakeSdk } from '../../../test/fakeChatSdk.js'

// pageEvents: raise "zq:" events in the page, as the client does by default.
function setup({ sdk = fakeSdk(), appId = 1400000001, store = {}, renew = async () => true, pageEvents = false } = {}) {
  const logs = []
  const kicked = []
  // A renewal that succeeds stores the new signature, as the token refresh does.
  const renewSessionCredentials = vi.fn(async () => {
    const renewed = await renew()
    if (renewed && store.user_sig === 'sig-1') store.user_sig = 'sig-2'
    return renewed
  })
  const loadSdk = vi.fn(async () => sdk.module)
  const im = new ImService({
    loadSdk,
    loadUploadPlugin: async () => ({ upload: () => {} }),
    appId: () => appId,
    renewSessionCredentials,
    storage: { get: (key) => store[key] ?? null },
    debugLog: (line) => logs.push(JSON.parse(line)),
    ...(pageEvents ? {} : { raiseEvent: (name, detail) => kicked.push({ name, detail }) }),
  })
  return { im, sdk, tim: sdk.tim, logs, kicked, store, renewSessionCredentials, loadSdk }
}

async function signedIn(options) {
  const env = setup({ store: { user_sig: 'sig-1', im_user_id: 'alice', refresh_token: 'r1' }, ...options })
  expect(await env.im.login('alice', 'sig-1')).toBe(true)
  return env
}

const flush = () => vi.advanceTimersByTimeAsync(0)

const custom = (fields, data) => ({ type: 'TIMCustomElem', payload: { data: typeof data === 'string' ? data : JSON.stringify(data) }, ...fields })
const textMessage = (id, fields = {}) => ({ ID: id, type: 'TIMTextElem', conversationID: 'C2Cbob', from: 'bob', to: 'alice', payload: { text: id }, ...fields })
const HALL_SIGNAL = { schema: 'sarvon.hall.signal.v1', event: 'OPEN', orderId: 'o1' }

describe('start and sign-in', () => {
  it('without a chat app id never loads the SDK, signs in to nothing and lists nothing', async () => {
    const { im, loadSdk, logs } = setup({ appId: 0 })
    expect(await im.init()).toBe(false)
    expect(await im.login('alice', 'sig')).toBe(false)
    expect(logs.map((line) => [line.phase, line.ok])).toEqual([
      ['start', undefined],
      ['init-result', false],
    ])
    expect(await im.getConversationList()).toEqual({ ok: false, list: [], nextCursor: '', finished: true })
    expect(await im.getTotalUnreadCount()).toBe(0)
    expect(loadSdk).not.toHaveBeenCalled()
    expect(im.isInitialized).toBe(false)
  })

  it('makes one SDK instance, binds each event once and registers the upload plug-in, however many inits overlap', async () => {
    const { im, sdk } = setup()
    expect(await Promise.all([im.init(), im.init(), im.init()])).toEqual([true, true, true])
    expect(sdk.module.create).toHaveBeenCalledTimes(1)
    expect(sdk.module.create).toHaveBeenCalledWith({ SDKAppID: 1400000001 })
    expect(sdk.tim.setLogLevel).toHaveBeenCalledWith(1)
    expect(sdk.tim.on).toHaveBeenCalledTimes(EVENT_NAMES.length)
    expect(sdk.tim.registerPlugin).toHaveBeenCalledTimes(1)
    expect(Object.keys(sdk.tim.registerPlugin.mock.calls[0][0])).toEqual(['tim-upload-plugin'])
  })

  it.each([
    ['blank user id', '  ', 'sig'],
    ['blank signature', 'alice', ''],
  ])('refuses a %s with "invalid-credential" and stays signed out', async (_, userId, userSig) => {
    const { im, tim, logs } = setup()
    expect(await im.login(userId, userSig)).toBe(false)
    expect(logs.at(-1)).toEqual({ scope: 'im-service-login', phase: 'invalid-credential' })
    expect(im.isLoggedIn).toBe(false)
    expect(tim.login).not.toHaveBeenCalled()
  })

  it('trims the credentials and logs the steps without the signature', async () => {
    const { im, tim, logs } = setup()
    expect(await im.login(' alice ', ' secret-sig ')).toBe(true)
    expect(tim.login).toHaveBeenCalledWith({ userID: 'alice', userSig: 'secret-sig' })
    expect(logs.map((line) => line.phase)).toEqual(['start', 'init-result', 'success'])
    expect(logs[0]).toMatchObject({ userId: 'alice', hasUserSig: true, initialized: false, hasTim: false })
    expect(JSON.stringify(logs)).not.toContain('secret-sig')
    expect(im.getLoginUserId()).toBe('alice')
  })

  it('answers false with the reason logged when the SDK refuses', async () => {
    const { im, tim, logs } = setup()
    tim.login.mockRejectedValueOnce({ code: 70003, message: 'bad signature' })
    expect(await im.login('alice', 'sig')).toBe(false)
    expect(logs.at(-1)).toEqual({ scope: 'im-service-login', phase: 'failed', error: 'bad signature' })
    expect([im.isLoggedIn, im.getLoginUserId()]).toEqual([false, ''])
  })

  describe('with fake timers', () => {
    beforeEach(() => vi.useFakeTimers())
    afterEach(() => vi.useRealTimers())

    it('signs in after 5 s when the SDK never reports ready', async () => {
      const { im } = setup({ sdk: fakeSdk({ readyOnLogin: false }) })
      let result
      im.login('alice', 'sig').then((value) => (result = value))
      await vi.advanceTimersByTimeAsync(4999)
      expect(result).toBeUndefined()
      await vi.advanceTimersByTimeAsync(1)
      expect(result).toBe(true)
      expect(im.isLoggedIn).toBe(true)
    })
  })

  it('SDK_NOT_READY signs out; logout keeps the instance and its events', async () => {
    const { im, sdk } = await signedIn()
    sdk.emit('SDK_NOT_READY')
    expect(im.isLoggedIn).toBe(false)
    await im.login('alice', 'sig')
    await im.logout()
    expect(sdk.tim.logout).toHaveBeenCalledTimes(1)
    expect([im.isLoggedIn, im.getLoginUserId(), im.isInitialized, im.getTimInstance()]).toEqual([false, '', true, sdk.tim])
  })
})

describe('session invalidation and signature renewal', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('raises "zq:im-kicked" with the kick-out text in the page', async () => {
    const { im, sdk } = await signedIn({ pageEvents: true })
    const heard = []
    const listener = (event) => heard.push(event.detail)
    window.addEventListener(IM_KICKED_EVENT, listener)
    sdk.emit('KICKED_OUT')
    window.removeEventListener(IM_KICKED_EVENT, listener)
    expect(heard).toEqual([{ reason: KICKED_REASON }])
    expect(im.isLoggedIn).toBe(false)
  })

  it('runs one renewal for every trigger that comes while it runs', async () => {
    let finish
    const { sdk, renewSessionCredentials, tim } = await signedIn({ renew: () => new Promise((resolve) => (finish = resolve)) })
    sdk.emit('SIG_EXPIRED')
    sdk.emit('SIG_EXPIRED')
    sdk.emit('ERROR', { code: 70001, message: 'expired' })
    sdk.emit('ERROR', { code: 70002, message: 'invalid' })
    expect(renewSessionCredentials).toHaveBeenCalledTimes(1)
    finish(true)
    await flush()
    expect(tim.login).toHaveBeenLastCalledWith({ userID: 'alice', userSig: 'sig-2' })
    sdk.emit('ERROR', { code: 6014, message: 'other' })
    expect(renewSessionCredentials).toHaveBeenCalledTimes(1)
  })

  it('retries a renewal that throws after 5, 15, 30, 60 and then 120 s; a success starts again at 5 s', async () => {
    let fail = true
    const { sdk, renewSessionCredentials } = await signedIn({
      renew: async () => {
        if (fail) throw new Error('offline')
        return true
      },
    })
    sdk.emit('SIG_EXPIRED')
    await flush()
    for (const wait of [5000, 15000, 30000, 60000, 120000, 120000]) {
      const before = renewSessionCredentials.mock.calls.length
      await vi.advanceTimersByTimeAsync(wait - 1)
      expect(renewSessionCredentials.mock.calls.length).toBe(before)
      await vi.advanceTimersByTimeAsync(1)
      expect(renewSessionCredentials.mock.calls.length).toBe(before + 1)
    }
    fail = false
    await vi.advanceTimersByTimeAsync(120000)
    fail = true
    sdk.emit('SIG_EXPIRED')
    await flush()
    const before = renewSessionCredentials.mock.calls.length
    await vi.advanceTimersByTimeAsync(5000)
    expect(renewSessionCredentials.mock.calls.length).toBe(before + 1)
  })

  it('waits out an offline period on the schedule and stops once no refresh token is stored', async () => {
    const { sdk, store, renewSessionCredentials } = await signedIn({ renew: async () => Promise.reject(new Error('network')) })
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false)
    sdk.emit('SIG_EXPIRED')
    await vi.advanceTimersByTimeAsync(5000 + 15000)
    expect(renewSessionCredentials).toHaveBeenCalledTimes(1)
    online.mockReturnValue(true)
    await vi.advanceTimersByTimeAsync(30000)
    expect(renewSessionCredentials).toHaveBeenCalledTimes(2)
    delete store.refresh_token
    await vi.advanceTimersByTimeAsync(10 * 120000)
    expect(renewSessionCredentials).toHaveBeenCalledTimes(2)
    online.mockRestore()
  })

  // A request's token refresh stored a newer signature before the chat heard of the
  // expiry: the chat signs in with it and asks the marketplace only if that is refused too.
  it.each([
    ['signs in with it, without a second refresh', false, ['sig-3'], 0],
    ['asks the marketplace when it is refused too', true, ['sig-3', 'sig-2'], 1],
  ])('with a newer stored signature, %s', async (_, refused, signatures, refreshes) => {
    const env = await signedIn()
    env.store.user_sig = 'sig-3'
    env.tim.login.mockClear()
    if (refused) env.tim.login.mockRejectedValueOnce({ code: 70001, message: 'expired' })
    const renew = env.renewSessionCredentials
    renew.mockImplementation(async () => {
      env.store.user_sig = 'sig-2'
      return true
    })
    env.sdk.emit('SIG_EXPIRED')
    await flush()
    expect(env.tim.login.mock.calls.map(([params]) => params.userSig)).toEqual(signatures)
    expect(renew).toHaveBeenCalledTimes(refreshes)
    expect([env.im.isLoggedIn, env.kicked]).toEqual([true, []])
  })

  it.each([
    ['the session ended', { renew: async () => false }],
    ['no signature is stored', { store: { im_user_id: 'alice', refresh_token: 'r' } }],
    ['the SDK refuses the new signature', { relogin: 'refused' }],
  ])('invalidates with the expired-credentials text when %s', async (_, { relogin, ...options }) => {
    const env = await signedIn(options)
    if (relogin) env.tim.login.mockRejectedValueOnce({ code: 70001, message: 'expired' })
    env.sdk.emit('SIG_EXPIRED')
    await flush()
    expect(env.kicked).toEqual([{ name: IM_KICKED_EVENT, detail: { reason: CREDENTIALS_EXPIRED_REASON } }])
    expect(env.im.isLoggedIn).toBe(false)
  })

  it('is signed in again after a renewal re-logs in, even when the SDK went not-ready first', async () => {
    const { im, sdk, tim, kicked } = await signedIn()
    sdk.emit('SDK_NOT_READY')
    expect(im.isLoggedIn).toBe(false)
    sdk.emit('SIG_EXPIRED')
    await flush()
    expect(tim.login).toHaveBeenLastCalledWith({ userID: 'alice', userSig: 'sig-2' })
    expect(im.isLoggedIn).toBe(true)
    expect(kicked).toEqual([])
  })

  it('a renewal that outlives a sign-out neither signs the SDK in again nor raises a kick', async () => {
    let finish
    const { im, sdk, tim, kicked } = await signedIn({ renew: () => new Promise((resolve) => (finish = resolve)) })
    sdk.emit('SIG_EXPIRED')
    await im.logout()
    finish(false)
    await flush()
    expect(tim.login).toHaveBeenCalledTimes(1)
    expect([kicked, im.isLoggedIn]).toEqual([[], false])
  })
})

describe('received messages', () => {
  it('hands each message to every subscriber, not to one that unsubscribed, and keeps going past one that throws', async () => {
    const { im, sdk } = await signedIn()
    const first = vi.fn()
    const second = vi.fn()
    const gone = vi.fn()
    const failing = vi.fn(() => {
      throw new Error('listener bug')
    })
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    im.on('messageReceived', first)
    im.on('messageReceived', failing)
    const stop = im.on('messageReceived', gone)
    im.on('messageReceived', second)
    stop()
    sdk.emit('MESSAGE_RECEIVED', [textMessage('m1')])
    for (const listener of [first, second]) {
      expect(listener).toHaveBeenCalledTimes(1)
      expect(listener.mock.calls[0][0].map((record) => record.messageID)).toEqual(['m1'])
    }
    expect(failing).toHaveBeenCalledTimes(1)
    expect(gone).not.toHaveBeenCalled()
    warn.mockRestore()
  })

  it('refuses a subscription to an event it never sends, or without a function', () => {
    const im = new ImService()
    expect(() => im.on('messageRecieved', () => {})).toThrow(/unknown event "messageRecieved"/)
    expect(() => im.on('messageReceived', null)).toThrow(TypeError)
  })

  it('hands signals of joined channels to their listeners and only ordinary messages, in order, to the callback', async () => {
    const { im, sdk } = await signedIn()
    expect(await im.joinRealtimeChannel('hall-1')).toBe(true)
    const signals = []
    const stop = onRealtimeSignal('sarvon.hall.signal.v1', (signal) => signals.push(signal.orderId))
    const received = vi.fn()
    im.on('messageReceived', received)
    const signal = (id, orderId) => custom({ ID: id, conversationID: 'GROUPhall-1', conversationType: 'GROUP' }, { ...HALL_SIGNAL, orderId })

    sdk.emit('MESSAGE_RECEIVED', [signal('s1', 'o1'), signal('s2', 'o2')])
    expect(received).not.toHaveBeenCalled()
    sdk.emit('MESSAGE_RECEIVED', [textMessage('m1'), signal('s3', 'o3'), textMessage('m2')])
    expect(received.mock.calls[0][0].map((record) => record.text)).toEqual(['m1', 'm2'])
    expect(signals).toEqual(['o1', 'o2', 'o3'])
    stop()
  })

  it('keeps the signal JSON as a message when a peer sends it in a one-to-one chat or an ordinary group', async () => {
    const { im, sdk } = await signedIn()
    await im.joinRealtimeChannel('hall-1')
    const signals = []
    const stop = onRealtimeSignal('sarvon.hall.signal.v1', (signal) => signals.push(signal))
    const received = vi.fn()
    im.on('messageReceived', received)
    sdk.emit('MESSAGE_RECEIVED', [
      custom({ ID: 'c2c', conversationID: 'C2Cbob', from: 'bob' }, HALL_SIGNAL),
      custom({ ID: 'grp', conversationID: 'GROUPfriends', conversationType: 'GROUP', from: 'bob' }, HALL_SIGNAL),
    ])
    expect(signals).toEqual([])
    expect(received.mock.calls[0][0].map((record) => record.messageID)).toEqual(['c2c', 'grp'])
    stop()
  })

  it('drops channel traffic: system tips, room payloads and messages of joined channels', async () => {
    const { im, sdk } = await signedIn()
    const received = vi.fn()
    im.on('messageReceived', received)
    sdk.emit('MESSAGE_RECEIVED', [
      { ID: 't', type: 'TIMGroupTipElem', conversationID: '@TIM#SYSTEM', payload: { operationType: 1 } },
      textMessage('room', { conversationID: 'GROUPlive', payload: { text: 'x', groupProfile: { type: 'AVChatRoom', groupID: 'live' } } }),
    ])
    expect(received).not.toHaveBeenCalled()
    await im.joinRealtimeChannel('hall-1')
    await im.leaveRealtimeChannel('hall-1')
    sdk.emit('MESSAGE_RECEIVED', [textMessage('late', { conversationID: 'GROUPhall-1' }), textMessage('kept')])
    expect(received.mock.calls[0][0].map((record) => record.messageID)).toEqual(['kept'])
  })

  it('tells group-tip listeners of admin, profile and mute tips, and application listeners of system notices', async () => {
    const { im, sdk } = await signedIn()
    const tips = []
    im.on('groupTipChanged', (groupId, type) => tips.push([groupId, type]))
    const applications = vi.fn()
    const stop = im.on('groupApplicationChanged', applications)
    const tip = (id, operationType) => ({ ID: id, type: 'TIMGroupTipElem', conversationID: 'GROUPg1', payload: { operationType, groupChangeInfoList: [] } })
    sdk.emit('MESSAGE_RECEIVED', [tip('a', 1), tip('b', 6), tip('c', 4)])
    expect(tips).toEqual([
      ['g1', 6],
      ['g1', 4],
    ])
    expect(applications).not.toHaveBeenCalled()
    sdk.emit('MESSAGE_RECEIVED', [{ ID: 'n', type: 'TIMGroupSystemNoticeElem', conversationID: 'GROUPg1', payload: { operationType: 1 } }])
    expect(applications).toHaveBeenCalledTimes(1)
    stop()
  })
  it('marks platform notices only from the configured notice sender', async () => {
    applyChatBootstrapConfig({ appId: '1400000001', serverAdmin: 'administrator', businessNoticeSender: 'quillo_notice' })
    try {
      const { im, sdk } = await signedIn()
      const received = vi.fn()
      im.on('messageReceived', received)
      const notice = { schema: 'sarvon.biz.notice.v1', title: '审核通过', content: '', targetType: 'PROVIDER_ORDER_HALL' }
      sdk.emit('MESSAGE_RECEIVED', [
        custom({ ID: 'real', conversationID: 'C2Cquillo_notice', from: 'quillo_notice' }, notice),
        custom({ ID: 'forged', conversationID: 'C2Cbob', from: 'bob' }, notice),
      ])
      expect(received.mock.calls[0][0].map((record) => [record.messageID, record.isPlatformNotice])).toEqual([
        ['real', true],
        ['forged', false],
      ])
    } finally {
      resetChatBootstrapConfig()
    }
  })
})

describe('events', () => {
  it.each([
    [{ data: 7 }, 7],
    [{ data: '3' }, 3],
    [{ data: { unreadCount: 4.8 } }, 4],
    [{ totalUnreadCount: -2 }, 0],
  ])('takes the unread count from %j', async (extra, count) => {
    const { im, sdk, tim } = await signedIn()
    const unread = vi.fn()
    im.on('totalUnreadChanged', unread)
    sdk.handlers.get('TOTAL_UNREAD_MESSAGE_COUNT_UPDATED')({ name: 'x', ...extra })
    await vi.waitFor(() => expect(unread).toHaveBeenCalledWith(count))
    expect(tim.getTotalUnreadCount).not.toHaveBeenCalled()
  })

  it('asks the SDK for the unread count when the event carries none', async () => {
    const { im, sdk, tim } = await signedIn()
    tim.getTotalUnreadCount.mockResolvedValue({ code: 0, data: { totalUnreadCount: 9 } })
    const unread = vi.fn()
    im.on('totalUnreadChanged', unread)
    sdk.emit('TOTAL_UNREAD_MESSAGE_COUNT_UPDATED', { other: 1 })
    await vi.waitFor(() => expect(unread).toHaveBeenCalledWith(9))
  })

  it('passes conversations without channels and reports a completed sync', async () => {
    const { im, sdk } = await signedIn()
    await im.joinRealtimeChannel('hall-1')
    const conversations = vi.fn()
    const synced = vi.fn()
    im.on('conversationsChanged', conversations)
    im.on('conversationSyncCompleted', synced)
    sdk.emit(
      'CONVERSATION_LIST_UPDATED',
      [
        { conversationID: 'C2Cbob', type: 'C2C' },
        { conversationID: 'GROUPhall-1', type: 'GROUP' },
      ],
      { isSyncCompleted: true },
    )
    expect(conversations.mock.calls[0][0].map((record) => record.id)).toEqual(['C2Cbob'])
    expect(synced).toHaveBeenCalledTimes(1)
  })

  describe('a burst of conversation list updates', () => {
    beforeEach(() => vi.useFakeTimers())
    afterEach(() => vi.useRealTimers())
    const list = (...ids) => ids.map((id) => ({ conversationID: `C2C${id}`, type: 'C2C' }))
    const ids = (calls) => calls.map(([records]) => records.map((record) => record.id))

    it('passes the first at once, then only the newest once per window, keeping a completed sync', async () => {
      const { im, sdk } = await signedIn()
      const conversations = vi.fn()
      const synced = vi.fn()
      im.on('conversationsChanged', conversations)
      im.on('conversationSyncCompleted', synced)
      sdk.emit('CONVERSATION_LIST_UPDATED', list('a'))
      sdk.emit('CONVERSATION_LIST_UPDATED', list('a', 'b'), { isSyncCompleted: true })
      sdk.emit('CONVERSATION_LIST_UPDATED', list('a', 'b', 'c'))
      expect(ids(conversations.mock.calls)).toEqual([['C2Ca']])
      expect(synced).not.toHaveBeenCalled()

      await vi.advanceTimersByTimeAsync(CONVERSATION_LIST_WINDOW_MS)
      expect(ids(conversations.mock.calls)).toEqual([['C2Ca'], ['C2Ca', 'C2Cb', 'C2Cc']])
      expect(synced).toHaveBeenCalledTimes(1)

      // The window restarted with that delivery: one quiet window later the next goes out at once.
      sdk.emit('CONVERSATION_LIST_UPDATED', list('d'))
      expect(conversations).toHaveBeenCalledTimes(2)
      await vi.advanceTimersByTimeAsync(CONVERSATION_LIST_WINDOW_MS * 3)
      expect(ids(conversations.mock.calls).at(-1)).toEqual(['C2Cd'])
      sdk.emit('CONVERSATION_LIST_UPDATED', list('e'))
      expect(ids(conversations.mock.calls).at(-1)).toEqual(['C2Ce'])
    })

    it('passes only the conversations a push changed, gathering them over the window; a whole list waiting wins', async () => {
      const { im, sdk } = await signedIn()
      const conversations = vi.fn()
      const synced = vi.fn()
      im.on('conversationsChanged', conversations)
      im.on('conversationSyncCompleted', synced)
      const whole = list('a', 'b', 'c', 'd')
      const push = (...changed) => sdk.emit('CONVERSATION_LIST_UPDATED', whole, { isSyncCompleted: false, changedConversationList: changed })
      const calls = () => conversations.mock.calls.map(([records, update]) => [records.map((record) => record.id), update])

      push(...list('a'))
      push(...list('b'))
      push({ conversationID: 'C2Ca', isDeleted: true }, ...list('c'))
      expect(calls()).toEqual([[['C2Ca'], { incremental: true, removedIds: [] }]])
      await vi.advanceTimersByTimeAsync(CONVERSATION_LIST_WINDOW_MS)
      expect(calls().at(-1)).toEqual([['C2Cb', 'C2Cc'], { incremental: true, removedIds: ['C2Ca'] }])
      expect(synced).not.toHaveBeenCalled()

      // Inside the window a whole list makes the changes before and after it moot.
      push(...list('d'))
      sdk.emit('CONVERSATION_LIST_UPDATED', list('x', 'y'), { isSyncCompleted: true })
      sdk.emit('CONVERSATION_LIST_UPDATED', list('y', 'x'), { isSyncCompleted: false, changedConversationList: list('y') })
      await vi.advanceTimersByTimeAsync(CONVERSATION_LIST_WINDOW_MS)
      expect(calls().at(-1)).toEqual([['C2Cy', 'C2Cx'], undefined])
      expect(synced).toHaveBeenCalledTimes(1)
    })

    it('drops what waits when the user signs out', async () => {
      const { im, sdk } = await signedIn()
      const conversations = vi.fn()
      im.on('conversationsChanged', conversations)
      sdk.emit('CONVERSATION_LIST_UPDATED', list('a'))
      sdk.emit('CONVERSATION_LIST_UPDATED', list('b'))
      await im.logout()
      await vi.advanceTimersByTimeAsync(CONVERSATION_LIST_WINDOW_MS * 2)
      expect(ids(conversations.mock.calls)).toEqual([['C2Ca']])
    })
  })

  it('turns follow, block, status, attribute, receipt and update events into their records', async () => {
    const { im, sdk } = await signedIn()
    const seen = { follow: vi.fn(), blocks: vi.fn(), statuses: vi.fn(), receipts: vi.fn(), updated: vi.fn(), tips: [], groups: [] }
    im.on('followListUpdated', seen.follow)
    im.on('blacklistUpdated', seen.blocks)
    im.on('userStatusUpdated', seen.statuses)
    im.on('messageUpdated', seen.updated)
    im.on('groupReadReceipt', seen.receipts)
    im.on('groupTipChanged', (groupId, type) => seen.tips.push([groupId, type]))
    im.on('groupListUpdated', (groups) => seen.groups.push(groups))

    sdk.emit('MY_FOLLOWERS_LIST_UPDATED', { userInfoList: [{ userID: ' bob ' }, { userID: '' }], isAdd: true })
    sdk.emit('MY_FOLLOWERS_LIST_UPDATED', { userInfoList: [{ userID: ' ' }], isAdd: true })
    sdk.emit('BLACKLIST_UPDATED', ['bob', { userID: 'carol' }, { to: 'bob' }])
    sdk.emit('USER_STATUS_UPDATED', [{ userID: 'bob', statusType: 1, onlineDevices: ['web'] }])
    sdk.emit('USER_STATUS_UPDATED', [])
    sdk.emit('GROUP_ATTRIBUTES_UPDATED', { group: { groupId: 'g1' }, groupAttributes: {} })
    sdk.emit('MESSAGE_READ_RECEIPT_RECEIVED', [
      { groupID: 'g1', ID: 'm1', readCount: 2, unreadCount: -1 },
      { groupID: '', messageID: 'm2' },
    ])
    sdk.emit('MESSAGE_REVOKED', { messageList: [textMessage('r1', { isRevoked: true })] })

    expect(seen.follow.mock.calls).toEqual([[{ kind: 'followers', userIDs: ['bob'], isAdd: true }]])
    expect(seen.blocks).toHaveBeenCalledWith({ userIDs: ['bob', 'carol'] })
    expect(seen.statuses.mock.calls).toEqual([[[{ userID: 'bob', statusType: 1, onlineDevices: ['web'] }]]])
    expect(seen.tips).toEqual([['g1', 0]])
    expect(seen.groups).toEqual([[{ groupID: 'g1', name: '', avatar: '', memberCount: 0, groupType: '' }]])
    expect(seen.receipts).toHaveBeenCalledWith([{ groupID: 'g1', messageID: 'm1', readCount: 2, unreadCount: 0 }])
    expect(seen.updated.mock.calls[0][0].map((record) => [record.messageID, record.isRevoked])).toEqual([['r1', true]])
  })

  it('reports the own profile when an update is empty or names the signed-in user', async () => {
    const { im, sdk } = await signedIn()
    const self = vi.fn()
    const profiles = vi.fn()
    im.on('selfProfileUpdated', self)
    im.on('profilesUpdated', profiles)
    sdk.emit('PROFILE_UPDATED', [{ userID: 'bob', nick: 'Bob', selfSignature: 'hi' }])
    expect(self).not.toHaveBeenCalled()
    expect(profiles).toHaveBeenCalledWith([{ userID: 'bob', nick: 'Bob', avatar: '', signature: 'hi', gender: '', location: '' }])
    sdk.emit('PROFILE_UPDATED', [{ userID: 'alice' }])
    sdk.emit('PROFILE_UPDATED', [])
    expect(self).toHaveBeenCalledTimes(2)
    expect(profiles).toHaveBeenCalledTimes(2)
  })
})

describe('realtime channels', () => {
  it('joins a room once however often it is joined, and quits when the last holder leaves', async () => {
    const { im, tim } = await signedIn()
    expect(await im.joinRealtimeChannel('hall-1')).toBe(true)
    expect(await im.joinRealtimeChannel('hall-1')).toBe(true)
    expect(tim.joinGroup).toHaveBeenCalledTimes(1)
    expect(tim.joinGroup).toHaveBeenCalledWith({ groupID: 'hall-1', type: 'AVChatRoom' })
    await im.leaveRealtimeChannel('hall-1')
    expect(tim.quitGroup).not.toHaveBeenCalled()
    await im.leaveRealtimeChannel('hall-1')
    expect(tim.quitGroup).toHaveBeenCalledWith('hall-1')
    expect(await im.joinRealtimeChannel(' ')).toBe(false)
  })

  it('counts "already a member" as joined, and forgets a join that failed', async () => {
    const { im, tim } = await signedIn()
    tim.joinGroup.mockRejectedValueOnce({ code: 10013 }).mockRejectedValueOnce({ code: 10010 })
    expect(await im.joinRealtimeChannel('a')).toBe(true)
    expect(await im.joinRealtimeChannel('b')).toBe(false)
    expect([...im.realtimeChannelRefs.keys()]).toEqual(['a'])
  })

  it('joins nothing before the SDK is ready; on ready joins held channels again, then tells reconnect listeners', async () => {
    const { im, sdk, tim } = setup({ sdk: fakeSdk({ readyOnLogin: false }) })
    await im.init()
    expect(await im.joinRealtimeChannel('early')).toBe(false)
    sdk.emit('SDK_READY')
    await im.joinRealtimeChannel('hall-1')
    tim.joinGroup.mockClear()
    const order = []
    tim.joinGroup.mockImplementation(async ({ groupID }) => order.push(`join ${groupID}`))
    const stop = onRealtimeReconnected(() => order.push('reconnected'))
    sdk.emit('SDK_READY')
    await vi.waitFor(() => expect(order).toEqual(['join hall-1', 'reconnected']))
    stop()
  })
})

describe('read receipts', () => {
  const incoming = (id, fields = {}) => ({ ID: id, conversationID: 'C2Cbob', from: 'bob', needReadReceipt: true, isRead: false, ...fields })
  const context = (messages, fields = {}) => ({ isReadStatusEnabled: true, currentConversationId: 'C2Cbob', getMessages: () => messages, ...fields })

  it('acknowledges each message once, skips own, read and other conversations, and resends after a failed batch', async () => {
    const { im, tim } = await signedIn()
    const messages = [
      incoming('m1'),
      incoming('own', { from: 'alice' }),
      incoming('read', { isRead: true }),
      incoming('elsewhere', { conversationID: 'C2Ccarol' }),
      incoming('plain', { needReadReceipt: false }),
    ]
    tim.sendMessageReadReceipt.mockRejectedValueOnce({ code: 2800 })
    await im.sendReadReceiptsNow(context(messages))
    messages[0].needReadReceipt = true // what the SDK shows again after the failed send
    await im.sendReadReceiptsNow(context(messages))
    await im.sendReadReceiptsNow(context(messages))
    expect(tim.sendMessageReadReceipt.mock.calls.map(([batch]) => batch.map((m) => m.ID))).toEqual([['m1'], ['m1']])
  })

  it('sends nothing with read status off or signed out', async () => {
    const { im, tim } = await signedIn()
    await im.sendReadReceiptsNow(context([incoming('m1')], { isReadStatusEnabled: false }))
    await im.sendReadReceiptsNow(context([incoming('m1')], { isLoggedIn: false }))
    expect(tim.sendMessageReadReceipt).not.toHaveBeenCalled()
  })

  it('one pending batch: a new schedule replaces the old one', async () => {
    const { im, tim } = await signedIn()
    vi.useFakeTimers()
    try {
      im.scheduleSendReadReceipts(context([incoming('m1')]))
      await vi.advanceTimersByTimeAsync(150)
      im.scheduleSendReadReceipts(context([incoming('m2')]))
      await vi.advanceTimersByTimeAsync(199)
      expect(tim.sendMessageReadReceipt).not.toHaveBeenCalled()
      await vi.advanceTimersByTimeAsync(1)
      expect(tim.sendMessageReadReceipt.mock.calls.map(([batch]) => batch.map((m) => m.ID))).toEqual([['m2']])
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('listing', () => {
  it.each([
    [1000, 400],
    [0, 120],
    [undefined, 120],
    [3, 3],
    [-5, 1],
  ])('findMessageInConversation with maxPages %s walks at most %i pages', async (maxPages, pages) => {
    const { im, tim } = await signedIn()
    let page = 0
    tim.getMessageList.mockImplementation(async () => ({
      code: 0,
      data: { messageList: [textMessage(`p${++page}`)], nextReqMessageID: `c${page}`, isCompleted: false },
    }))
    expect(await im.findMessageInConversation('missing', 'C2Cbob', maxPages)).toBeNull()
    expect(tim.getMessageList).toHaveBeenCalledTimes(pages)
    expect(tim.getMessageList.mock.calls[0][0]).toEqual({ conversationID: 'C2Cbob' })
    expect(tim.getMessageList.mock.calls[1]?.[0]).toEqual(pages > 1 ? { conversationID: 'C2Cbob', nextReqMessageID: 'c1' } : undefined)
  })

  it('finds a message on a later page and stops there', async () => {
    const { im, tim } = await signedIn()
    tim.getMessageList
      .mockResolvedValueOnce({ code: 0, data: { messageList: [textMessage('a')], nextReqMessageID: 'c1', isCompleted: false } })
      .mockResolvedValueOnce({ code: 0, data: { messageList: [textMessage('target')], nextReqMessageID: 'c2', isCompleted: false } })
    expect((await im.findMessageInConversation('target', 'C2Cbob')).messageID).toBe('target')
    expect(tim.getMessageList).toHaveBeenCalledTimes(2)
  })

  it('finds only a message of the conversation asked for, though another has the id', async () => {
    const { im, tim } = await signedIn()
    tim.findMessage.mockImplementation((id) => (id === 'm1' ? textMessage('m1', { conversationID: 'C2Ccarol', from: 'carol' }) : null))
    tim.getMessageList.mockResolvedValue({ code: 0, data: { messageList: [textMessage('other')], isCompleted: true } })
    expect(await im.findMessageInConversation('m1', 'C2Cbob')).toBeNull()
    expect((await im.findMessageInConversation('m1', 'C2Ccarol')).from).toBe('carol')
  })

  it.each([
    ['a reply with its own cursor and flag', { conversationList: [{ conversationID: 'C2Cbob' }], nextReqMessageID: 'n1', isFinished: false }, ['n1', false]],
    ['a cursor without a flag', { list: [{ conversationID: 'C2Cbob' }], nextSeq: '20' }, ['20', false]],
    ['no cursor', { conversationList: [{ conversationID: 'C2Cbob' }] }, ['', true]],
  ])('reads a conversation page from %s', async (_, data, [nextCursor, finished]) => {
    const { im, tim } = await signedIn()
    tim.getConversationList.mockResolvedValue({ code: 0, data })
    const page = await im.getConversationList('c0', 20)
    expect(tim.getConversationList).toHaveBeenCalledWith({ nextReqMessageID: 'c0', count: 20 })
    expect(page).toMatchObject({ ok: true, nextCursor, finished })
    expect(page.list.map((record) => record.id)).toEqual(['C2Cbob'])
  })

  it('answers empty results instead of throwing', async () => {
    const { im, tim } = await signedIn()
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    tim.getMessageList.mockRejectedValue({ code: 2800 })
    tim.getConversationList.mockRejectedValue({ code: 2800 })
    tim.findMessage.mockImplementation(() => {
      throw new Error('gone')
    })
    expect(await im.getMessageList('C2Cbob')).toEqual({ ok: false, list: [], nextCursor: '', finished: true })
    expect(await im.getMessageList('  ')).toEqual({ ok: false, list: [], nextCursor: '', finished: true })
    expect(await im.getConversationList()).toEqual({ ok: false, list: [], nextCursor: '', finished: true })
    expect(await im.findMessage('x')).toBeNull()
    expect(await im.getConversation('C2Cbob')).toBeNull()
    expect(warn.mock.calls.map(([line]) => line)).toContain('[imService] getMessageList failed')
    warn.mockRestore()
  })

  it.each([
    [{ code: 0, data: 5 }, 5],
    ['12', 12],
    [{ unreadCount: 2.7 }, 2],
    [{ data: { totalUnreadCount: -1 } }, 0],
    [null, 0],
  ])('reads the total unread count from %j', async (reply, count) => {
    const { im, tim } = await signedIn()
    tim.getTotalUnreadCount.mockResolvedValue(reply)
    expect(await im.getTotalUnreadCount()).toBe(count)
  })
})

describe('diagnostic reports', () => {
  it('caps each kind of report per page and cuts what it prints', async () => {
    resetUnusualPayloadReports()
    const debug = vi.spyOn(console, 'debug').mockImplementation(() => {})
    const { sdk } = await signedIn()
    for (let i = 0; i < 25; i++) sdk.emit('MESSAGE_MODIFIED', [textMessage(`m${i}`)])
    sdk.emit('MESSAGE_RECEIVED', [{ ID: 'tip', type: 'TIMGroupTipElem', conversationID: 'GROUPg1', payload: {} }])
    expect(debug.mock.calls.map(([label]) => label)).toEqual([...Array(20).fill('[imService] message modified'), '[imService] group tip without type or group'])
    debug.mockRestore()

    const wide = Object.fromEntries(Array.from({ length: 45 }, (_, i) => [`k${i}`, i]))
    expect(Object.keys(cutForReport(wide))).toHaveLength(41)
    expect(cutForReport({ a: { b: { c: { d: 1 } } } }, 2)).toEqual({ a: { b: '{…}' } })
    expect(cutForReport([1, 2, 3, 4, 5, 6, 7, 8])).toEqual([1, 2, 3, 4, 5, 6, '… 2 more'])
  })
})
