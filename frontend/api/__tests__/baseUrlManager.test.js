// @vitest-environment node
import { createServer } from 'node:net'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { BaseUrlManager } from '../baseUrlManager.js'
import { startStandin } from '../../test/standin.js'

function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries))
  return { map, get: (k) => map.get(k) ?? null, set: (k, v) => void map.set(k, v), remove: (k) => void map.delete(k) }
}

function manager({ baseUrls, stored, fetch, probeTimeoutMs }) {
  const storage = memoryStorage(stored)
  const config = { baseUrls, baseUrlProbePath: '/health' }
  return { storage, lines: new BaseUrlManager({ config: () => config, storage, fetch, probeTimeoutMs }) }
}

// fetch stand-in: each line answers `status` after `delay` ms, or never; aborts are noted.
function scriptedFetch(script) {
  const aborted = []
  const requested = []
  const fetch = (url, init) => {
    requested.push({ url, init })
    const line = Object.keys(script).find((base) => url.startsWith(base))
    const { status, delay = 0 } = script[line] ?? {}
    return new Promise((resolve, reject) => {
      const timer = status === undefined ? null : setTimeout(() => resolve(new Response(null, { status })), delay)
      init.signal.addEventListener('abort', () => {
        clearTimeout(timer)
        aborted.push(line)
        reject(new DOMException('aborted', 'AbortError'))
      })
    })
  }
  return { fetch, aborted, requested }
}

describe('server lines', () => {
  it('takes the configured addresses trimmed, once each, in order', () => {
    const { lines } = manager({ baseUrls: ['http://a', ' http://a ', '', 'http://b', null] })
    expect(lines.candidates).toEqual(['http://a', 'http://b'])
    expect(lines.baseUrl).toBe('http://a')
    expect(manager({ baseUrls: [] }).lines.baseUrl).toBe('')
  })

  it('takes the first line to answer, aborts the others and remembers it', async () => {
    const net = scriptedFetch({ 'http://a': { status: 200, delay: 300 }, 'http://b': { status: 200, delay: 30 } })
    const { lines, storage } = manager({ baseUrls: ['http://a', 'http://b'], fetch: net.fetch })
    await expect(lines.initForStartup()).resolves.toBe(true)
    expect(lines.baseUrl).toBe('http://b')
    expect(lines.available).toBe(true)
    expect(storage.map.get('best_base_url')).toBe('http://b')
    expect(net.aborted).toEqual(['http://a'])
    expect(net.requested.map((r) => [r.url, r.init.headers.Accept])).toEqual([
      ['http://a/health', 'application/json'],
      ['http://b/health', 'application/json'],
    ])
  })

  it.each([
    [404, false],
    [500, false],
    [204, true],
  ])('counts a line answering %i as available: %s', async (status, available) => {
    const net = scriptedFetch({ 'http://a': { status } })
    const { lines } = manager({ baseUrls: ['http://a'], fetch: net.fetch })
    const result = await lines.probe('http://a', new AbortController().signal)
    expect(result).toMatchObject({ baseUrl: 'http://a', available })
    expect(Number.isInteger(result.latencyMs)).toBe(true)
  })

  it('keeps the stored line as the address while no line answers', async () => {
    const net = scriptedFetch({ 'http://a': { status: 500 }, 'http://b': { status: 503 } })
    const { lines } = manager({ baseUrls: ['http://a', 'http://b'], stored: { best_base_url: 'http://b' }, fetch: net.fetch })
    await expect(lines.initForStartup()).resolves.toBe(false)
    expect(lines.available).toBe(false)
    expect(lines.baseUrl).toBe('http://b')
  })

  it('ignores a stored line that is not configured', async () => {
    const net = scriptedFetch({})
    const { lines } = manager({ baseUrls: ['http://a'], stored: { best_base_url: 'http://elsewhere' }, fetch: net.fetch, probeTimeoutMs: 20 })
    await lines.initForStartup()
    expect(lines.baseUrl).toBe('http://a')
  })
})

describe('server lines over the network', () => {
  let standin
  let dead
  let deadUrl
  const deadSockets = []

  beforeAll(async () => {
    standin = await startStandin()
    // Accepts connections and never answers.
    dead = createServer((socket) => deadSockets.push(socket))
    await new Promise((resolve) => dead.listen(0, '127.0.0.1', resolve))
    deadUrl = `http://127.0.0.1:${dead.address().port}`
  })
  afterAll(async () => {
    deadSockets.forEach((socket) => socket.destroy())
    await new Promise((resolve) => dead.close(resolve))
    await standin.close()
  })

  it('chooses the live line of a live and a dead one, and drops the dead probe', async () => {
    const signals = new Map()
    const fetch = (url, init) => {
      signals.set(url, init.signal)
      return globalThis.fetch(url, init)
    }
    const { lines } = manager({ baseUrls: [deadUrl, standin.origin], fetch, probeTimeoutMs: 60_000 })
    await expect(lines.initForStartup()).resolves.toBe(true)
    expect(lines.baseUrl).toBe(standin.origin)
    expect(signals.get(`${deadUrl}/health`).aborted).toBe(true)
    expect(signals.get(`${standin.origin}/health`).aborted).toBe(false)
  })

  it('gives up on a dead line when its probe runs out of time', async () => {
    const { lines } = manager({ baseUrls: [deadUrl], probeTimeoutMs: 150 })
    await expect(lines.initForStartup()).resolves.toBe(false)
    expect(lines.baseUrl).toBe(deadUrl)
  })
})
