// @vitest-environment node
// The layer's reconnect schedule over a scripted socket: waits that double up to a ceiling,
// half of each wait random, back to the first step after a success.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { EVENT, createChatSdk } from '../index.js'
import { scriptedNetwork } from './scriptedNetwork.js'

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

    // Back up: ready again without a not-ready in between, and the next loss starts over.
    network.up = true
    await vi.advanceTimersByTimeAsync(1000)
    expect(names.filter((name) => name === EVENT.SDK_READY)).toHaveLength(2)
    expect(names).not.toContain(EVENT.SDK_NOT_READY)
    const count = network.made.length
    const secondLoss = Date.now()
    network.made.at(-1).lose()
    await vi.advanceTimersByTimeAsync(waits[0] + 1)
    expect(network.made).toHaveLength(count + 1)
    expect(network.made.at(-1).at - secondLoss).toBeCloseTo(waits[0], -1)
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
