// Chooses the API line: every configured base address is probed at once and the first
// that answers with a 2xx status wins.
import { StorageKeys, distinctNonEmpty } from './deps.js'

// A line that takes longer than this to answer its probe counts as down, so a dead
// address never holds the start-up splash.
export const PROBE_TIMEOUT_MS = 5000

export class BaseUrlManager {
  currentBaseUrl = ''
  hasAvailableLine = false

  // config(): the runtime configuration; storage: the key/value mirror.
  constructor({ config, storage, fetch = (...args) => globalThis.fetch(...args), probeTimeoutMs = PROBE_TIMEOUT_MS, now = () => performance.now() }) {
    this.config = config
    this.storage = storage
    this.fetch = fetch
    this.probeTimeoutMs = probeTimeoutMs
    this.now = now
  }

  get candidates() {
    const { baseUrls } = this.config()
    return distinctNonEmpty(Array.isArray(baseUrls) ? baseUrls : [])
  }

  get initialBaseUrl() {
    return this.candidates[0] ?? ''
  }

  get baseUrl() {
    return this.currentBaseUrl || this.initialBaseUrl
  }

  get available() {
    return this.hasAvailableLine
  }

  async initForStartup() {
    const stored = this.storage.get(StorageKeys.bestBaseUrl)
    if (stored && this.candidates.includes(stored)) this.currentBaseUrl = stored
    return this.selectAvailable()
  }

  async selectAvailable() {
    const winner = await this.selectFirstAvailable(this.candidates)
    if (winner) {
      this.currentBaseUrl = winner.baseUrl
      this.hasAvailableLine = true
      this.storage.set(StorageKeys.bestBaseUrl, winner.baseUrl)
    } else {
      this.hasAvailableLine = false
    }
    return this.hasAvailableLine
  }

  selectFirstAvailable(candidates) {
    if (candidates.length === 0) return Promise.resolve(null)
    return new Promise((resolve) => {
      const controllers = candidates.map(() => new AbortController())
      let settled = false
      let pending = candidates.length
      candidates.forEach((candidate, index) => {
        this.probe(candidate, controllers[index].signal).then((result) => {
          pending--
          if (settled) return
          if (result.available) {
            settled = true
            controllers.forEach((controller, other) => other !== index && controller.abort())
            resolve(result)
          } else if (pending === 0) {
            settled = true
            resolve(null)
          }
        })
      })
    })
  }

  async probe(candidate, signal) {
    const started = this.now()
    const bounded = new AbortController()
    const abort = () => bounded.abort()
    if (signal?.aborted) abort()
    signal?.addEventListener('abort', abort, { once: true })
    const timer = setTimeout(abort, this.probeTimeoutMs)
    let available
    try {
      const response = await this.fetch(candidate + (this.config().baseUrlProbePath ?? ''), {
        method: 'GET',
        headers: { Accept: 'application/json' },
        signal: bounded.signal,
      })
      available = response.status >= 200 && response.status <= 299
      response.body?.cancel?.().catch(() => {})
    } catch {
      available = false
    } finally {
      clearTimeout(timer)
      signal?.removeEventListener('abort', abort)
    }
    return { baseUrl: candidate, available, latencyMs: Math.round(this.now() - started) }
  }
}
