// @vitest-environment node
// The layer's reconnect schedule over a scripted socket: waits that double up to a ceiling,
// half of each wait random, back to the first step only after a link that stayed up; and
// the heartbeat that finds a link gone silent.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { DEFAULT_BACKOFF, DEFAULT_HEARTBEAT, EVENT, LAYER_CODES, createChatSdk } from '../index.js'
import { scriptedNetwork } from './scriptedNetwork.js'

const URL = 'ws://127.0.0.1:1/im/socket'

describe('reconnect schedule', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] }))
  afterEach(() => vi.useRealTimers())

  it.each([
    ['no jitter drawn', 0, [50, 100, 200, 400, 500, 500]],
    ['all jitter drawn', 0.999, [100, 200, 400, 800, 1000, 1000]],
  ])('waits longer after each failure up to the ceiling (%s)', async (_, draw, waits) => {
    const network = scriptedNetwork()
    const sdk = createChatSdk({
      socketUrl: 'ws://127.0.0.1:1/im/socket',
      WebSocket: network.WebSocket,
      backoff: { baseMs: 100, maxMs: 1000 },
      random: () => draw,
    })
    const names = []
    for (const name of Object.values(EVENT)) sdk.on(name, (event) => names.push(event.name))
    await sdk.login({ userID: 'alice', userSig: 'sig' })
    network.up = false
    const lostAt = Date.now()
    network.made[0].lose()
    await vi.advanceTimersByTimeAsync(5000)
    const attempts = network.made.slice(1, 1 + waits.length).map((socket) => socket.at)
    const gaps = attempts.map((at, i) => at - (i === 0 ? lostAt : attempts[i - 1]))
    gaps.forEach((gap, i) => expect(gap).toBeCloseTo(waits[i], -1))

    // Back up: ready again without a not-ready in between, and once the link has stayed up
    // the next loss starts over.
    network.up = true
    await vi.advanceTimersByTimeAsync(1000)
    expect(names.filter((name) => name === EVENT.SDK_READY)).toHaveLength(2)
    expect(names).not.toContain(EVENT.SDK_NOT_READY)
    await vi.advanceTimersByTimeAsync(DEFAULT_BACKOFF.stableMs)
    const count = network.made.length
    const secondLoss = Date.now()
    network.made.at(-1).lose()
    await vi.advanceTimersByTimeAsync(waits[0] + 1)
    expect(network.made).toHaveLength(count + 1)
    expect(network.made.at(-1).at - secondLoss).toBeCloseTo(waits[0], -1)
  })

  // attempt -> the wait's bounds with the defaults: 1 s doubling to a minute, half of it random.
  it.each([
    [1, 500, 1000],
    [2, 1000, 2000],
    [3, 2000, 4000],
    [4, 4000, 8000],
    [6, 16_000, 32_000],
    [7, 30_000, 60_000],
    [12, 30_000, 60_000],
  ])('waits within the default bounds before attempt %i', async (attempt, low, high) => {
    for (const draw of [0, 0.999]) {
      const network = scriptedNetwork()
      const sdk = createChatSdk({ socketUrl: URL, WebSocket: network.WebSocket, random: () => draw })
      await sdk.login({ userID: 'alice', userSig: 'sig' })
      network.up = false
      network.made[0].lose()
      let last = Date.now()
      let wait = 0
      for (let n = 1; n <= attempt; n += 1) {
        const before = network.made.length
        while (network.made.length === before) await vi.advanceTimersByTimeAsync(50)
        wait = network.made.at(-1).at - last
        last = network.made.at(-1).at
      }
      expect(wait).toBeGreaterThanOrEqual(low)
      expect(wait).toBeLessThanOrEqual(high + 50)
      await sdk.logout()
    }
  })

  // A service that accepts every login and drops it at once: the waits keep growing.
  it.each([
    ['dropped right away', 0, [100, 200, 400, 800]],
    ['dropped before it was up long enough', 900, [100, 200, 400, 800]],
    ['dropped after it stayed up', 1000, [100, 100, 100, 100]],
  ])('a login %s %s', async (_, upMs, waits) => {
    const network = scriptedNetwork()
    const sdk = createChatSdk({ socketUrl: URL, WebSocket: network.WebSocket, backoff: { baseMs: 100, maxMs: 10_000, stableMs: 1000 }, random: () => 0.999 })
    await sdk.login({ userID: 'alice', userSig: 'sig' })
    await vi.advanceTimersByTimeAsync(1000)
    const gaps = []
    for (const wait of waits) {
      const lostAt = Date.now()
      network.made.at(-1).lose()
      const count = network.made.length
      await vi.advanceTimersByTimeAsync(wait + 1)
      expect(network.made).toHaveLength(count + 1)
      gaps.push(network.made.at(-1).at - lostAt)
      await vi.advanceTimersByTimeAsync(upMs)
    }
    gaps.forEach((gap, i) => expect(gap).toBeCloseTo(waits[i], -1))
  })

  it('stops retrying and asks for a new signature when the service refuses the old one', async () => {
    const network = scriptedNetwork()
    const sdk = createChatSdk({ socketUrl: 'ws://127.0.0.1:1/im/socket', WebSocket: network.WebSocket, backoff: { baseMs: 100, maxMs: 100 }, random: () => 0 })
    const events = []
    for (const name of Object.values(EVENT)) sdk.on(name, (event) => events.push(event))
    await sdk.login({ userID: 'alice', userSig: 'sig' })
    const reply = network.WebSocket.prototype.send
    network.WebSocket.prototype.send = function (text) {
      const { id } = JSON.parse(text)
      queueMicrotask(() => this.onmessage?.({ data: JSON.stringify({ id, code: 70001, message: 'UserSig 已过期，请重新生成' }) }))
    }
    network.made[0].lose()
    await vi.advanceTimersByTimeAsync(2000)
    network.WebSocket.prototype.send = reply
    expect(network.made).toHaveLength(2)
    expect(events.map((e) => e.name).slice(-2)).toEqual([EVENT.SIG_EXPIRED, EVENT.ERROR])
    expect(events.at(-1).data).toEqual({ code: 70001, message: 'UserSig 已过期，请重新生成' })
    expect(events.map((e) => e.name)).not.toContain(EVENT.SDK_NOT_READY)
  })

  it('gives up a reconnect still connecting at logout, and reconnects again after the next login', async () => {
    const network = scriptedNetwork()
    const sdk = createChatSdk({ socketUrl: 'ws://127.0.0.1:1/im/socket', WebSocket: network.WebSocket, backoff: { baseMs: 100, maxMs: 100 }, random: () => 0 })
    const names = []
    for (const name of Object.values(EVENT)) sdk.on(name, (event) => names.push(event.name))
    await sdk.login({ userID: 'alice', userSig: 'sig' })
    network.up = 'hang'
    network.made[0].lose()
    await vi.advanceTimersByTimeAsync(60)
    expect(network.made).toHaveLength(2)
    await sdk.logout()
    await vi.advanceTimersByTimeAsync(1000)
    expect(network.made).toHaveLength(2)
    expect(names.filter((name) => name === EVENT.SDK_NOT_READY)).toHaveLength(1)

    network.up = true
    await sdk.login({ userID: 'alice', userSig: 'sig' })
    network.made.at(-1).lose()
    await vi.advanceTimersByTimeAsync(60)
    expect(network.made).toHaveLength(4)
    expect(names.filter((name) => name === EVENT.SDK_READY)).toHaveLength(3)
  })
})

describe('heartbeat', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] }))
  afterEach(() => vi.useRealTimers())

  const { intervalMs, deadlineMs } = DEFAULT_HEARTBEAT

  async function signedIn() {
    const network = scriptedNetwork()
    const sdk = createChatSdk({ socketUrl: URL, WebSocket: network.WebSocket, backoff: { baseMs: 100, maxMs: 100 }, random: () => 0 })
    const names = []
    for (const name of Object.values(EVENT)) sdk.on(name, (event) => names.push(event.name))
    await sdk.login({ userID: 'alice', userSig: 'sig' })
    return { network, sdk, names }
  }
  const pings = (socket) => (socket.sent ?? []).filter((op) => op === 'ping').length

  it('keeps a link whose pings are answered in time', async () => {
    const { network, names } = await signedIn()
    await vi.advanceTimersByTimeAsync(intervalMs * 5 + 1)
    expect(pings(network.made[0])).toBe(5)
    expect(network.made).toHaveLength(1)
    expect(names).not.toContain(EVENT.SDK_NOT_READY)
    expect(names.filter((name) => name === EVENT.SDK_READY)).toHaveLength(1)
  })

  it('drops a link that goes silent once the ping deadline passes, reconnects and fails what was waiting', async () => {
    const { network, sdk, names } = await signedIn()
    network.made[0].silence()
    await vi.advanceTimersByTimeAsync(intervalMs)
    expect(pings(network.made[0])).toBe(1)
    const send = sdk.sendMessage(sdk.createTextMessage({ to: 'bob', conversationType: 'C2C', payload: { text: 'hi' } })).catch((error) => error)
    await vi.advanceTimersByTimeAsync(deadlineMs - 1)
    expect(network.made).toHaveLength(1)
    expect(sdk.isReady()).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    // Given up at the deadline: the send waiting on it fails as a lost link, before its own timeout.
    const failed = await send
    expect([failed.code, failed.message]).toEqual([LAYER_CODES.NOT_CONNECTED, '与聊天服务的连接已断开'])
    expect(sdk.isReady()).toBe(false)
    await vi.advanceTimersByTimeAsync(100)
    expect(network.made).toHaveLength(2)
    expect(network.made[0].readyState).toBe(3)
    expect(sdk.isReady()).toBe(true)
    expect(names.filter((name) => name === EVENT.SDK_READY)).toHaveLength(2)
    expect(names).not.toContain(EVENT.SDK_NOT_READY)
    // The new link is watched as well.
    await vi.advanceTimersByTimeAsync(intervalMs)
    expect(pings(network.made[1])).toBe(1)
  })

  it('pings no more after logout', async () => {
    const { network, sdk } = await signedIn()
    await sdk.logout()
    await vi.advanceTimersByTimeAsync(intervalMs * 3)
    expect(pings(network.made[0])).toBe(0)
    expect(network.made).toHaveLength(1)
  })
})

describe('a busy page and its heartbeat', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] }))
  afterEach(() => vi.useRealTimers())

  const { intervalMs, deadlineMs } = DEFAULT_HEARTBEAT

  // The ping goes unanswered; meanwhile the page either hears frames or is held up so long
  // that the deadline fires late. Either way the link gets one more ping, and is dropped
  // only when that one too goes unanswered on a quiet, prompt page.
  it.each([
    ['frames delivered after the ping', (socket) => socket.push({ event: EVENT.MESSAGE_RECEIVED, data: [], seq: 1 }), 0],
    ['the deadline heard late', () => {}, 5000],
  ])('keeps a link whose answer may only be queued (%s)', async (_, meanwhile, lateMs) => {
    let skew = 0
    const network = scriptedNetwork()
    const sdk = createChatSdk({
      socketUrl: URL,
      WebSocket: network.WebSocket,
      backoff: { baseMs: 100, maxMs: 100 },
      random: () => 0,
      now: () => Date.now() + skew,
    })
    await sdk.login({ userID: 'alice', userSig: 'sig' })
    const socket = network.made[0]
    socket.silence()
    await vi.advanceTimersByTimeAsync(intervalMs + deadlineMs / 2)
    meanwhile(socket)
    skew = lateMs
    await vi.advanceTimersByTimeAsync(deadlineMs / 2 + 1)
    skew = 0
    // Asked again at once rather than dropped.
    expect(socket.sent.filter((op) => op === 'ping')).toHaveLength(2)
    expect(network.made).toHaveLength(1)
    expect(sdk.isReady()).toBe(true)
    await vi.advanceTimersByTimeAsync(deadlineMs)
    expect(socket.readyState).toBe(3)
    expect(sdk.isReady()).toBe(false)
  })
})

describe('a reconnect catch-up of many pushes', () => {
  afterEach(() => vi.useRealTimers())

  const received = (seq) => ({ event: EVENT.MESSAGE_RECEIVED, data: [{ ID: `m${seq}`, conversationID: 'C2Cbob' }], seq })

  async function reconnectWith(missed, { onTask } = {}) {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    const network = scriptedNetwork()
    const tasks = []
    const got = []
    let clock = 0
    const sdk = createChatSdk({
      socketUrl: URL,
      WebSocket: network.WebSocket,
      backoff: { baseMs: 100, maxMs: 100 },
      random: () => 0,
      // Each reading of the clock costs a millisecond, so slices end by time.
      now: () => (clock += 1),
      nextTask: () => {
        tasks.push(got.length)
        onTask?.(tasks.length, network, sdk)
        return new Promise((resolve) => setTimeout(resolve, 0))
      },
    })
    sdk.on(EVENT.MESSAGE_RECEIVED, (event) => got.push(...event.data.map((m) => m.ID)))
    await sdk.login({ userID: 'alice', userSig: 'sig' })
    network.answers.login = { userID: 'alice', seq: missed.at(-1)?.seq ?? 0, resync: false, missed }
    network.made[0].lose()
    // Each slice waits a timer tick; well inside the first heartbeat.
    await vi.advanceTimersByTimeAsync(5000)
    return { network, sdk, tasks, got }
  }

  it('applies them in slices across tasks, in order and each once, with live pushes after them', async () => {
    const missed = Array.from({ length: 2000 }, (_, i) => received(i + 1))
    // A repeated push and a repeated message id are applied once.
    missed.splice(500, 0, received(400))
    missed.push({ event: EVENT.MESSAGE_RECEIVED, data: [{ ID: 'm7', conversationID: 'C2Cbob' }], seq: 2001 })
    const { tasks, got, sdk } = await reconnectWith(missed, {
      onTask: (n, network) => {
        // Live pushes while the catch-up runs: a new one and one it already holds.
        if (n === 1) network.made.at(-1).push(received(2002))
        if (n === 2) network.made.at(-1).push(received(1999))
      },
    })
    expect(got).toEqual([...Array.from({ length: 2000 }, (_, i) => `m${i + 1}`), 'm2002'])
    // Many tasks, each taking only part of the backlog.
    expect(tasks.length).toBeGreaterThan(10)
    expect(Math.max(...tasks.map((count, i) => count - (tasks[i - 1] ?? 0)))).toBeLessThanOrEqual(250)
    expect(sdk.isReady()).toBe(true)
  })

  it('stops applying when the session ends halfway', async () => {
    const missed = Array.from({ length: 2000 }, (_, i) => received(i + 1))
    const { got, tasks } = await reconnectWith(missed, {
      onTask: (n, network, sdk) => {
        // A live push waiting behind the catch-up is dropped with it.
        if (n === 1) network.made.at(-1).push(received(2001))
        if (n === 3) sdk.logout()
      },
    })
    expect(tasks).toHaveLength(3)
    expect(got).not.toContain('m2001')
    expect(got.length).toBe(tasks[2])
    expect(got.length).toBeLessThan(2000)
  })
})
