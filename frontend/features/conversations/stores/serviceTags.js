/*
 * Service types of chat users, shared by every pane that shows the chips. Ids asked for
 * are collected for 30 ms, then fetched in chunks of at most 200, one chunk after the
 * other; ids cached or in flight are not asked twice, and an id leaves the in-flight set
 * whether its chunk succeeded or not. Failures are silent: the chips stay as they were.
 */
import { shallowReactive } from 'vue'
import { conversationsRepository } from '../conversationsRepository.js'

export const SERVICE_TAG_COLLECT_MS = 30
export const SERVICE_TAG_CHUNK = 200

export function createServiceTagLoader({
  repository = conversationsRepository,
  setTimeout: later = (fn, ms) => setTimeout(fn, ms),
  clearTimeout: cancel = (id) => clearTimeout(id),
} = {}) {
  const cache = shallowReactive(new Map())
  let inFlight = new Set()
  let queued = new Set()
  let timer = null
  let chain = Promise.resolve()
  let generation = 0

  const serviceTypesFor = (imUserId) => cache.get(imUserId)

  function ensureLoaded(ids) {
    for (const id of Array.isArray(ids) ? ids : []) {
      if (typeof id !== 'string' || !id.trim() || cache.has(id) || inFlight.has(id) || queued.has(id)) continue
      queued.add(id)
    }
    if (queued.size && timer === null) timer = later(flush, SERVICE_TAG_COLLECT_MS)
  }

  function flush() {
    timer = null
    const ids = [...queued]
    queued = new Set()
    const mine = generation
    for (let at = 0; at < ids.length; at += SERVICE_TAG_CHUNK) {
      const chunk = ids.slice(at, at + SERVICE_TAG_CHUNK)
      for (const id of chunk) inFlight.add(id)
      chain = chain.then(() => fetchChunk(chunk, mine))
    }
    return chain
  }

  async function fetchChunk(chunk, mine) {
    try {
      const tags = await repository.serviceTags(chunk)
      if (mine !== generation) return
      for (const id of chunk) cache.set(id, tags.get(id) ?? [])
    } catch {
      // asked again by the next ensureLoaded
    } finally {
      if (mine === generation) for (const id of chunk) inFlight.delete(id)
    }
  }

  function clear() {
    generation += 1
    if (timer !== null) cancel(timer)
    timer = null
    queued = new Set()
    inFlight = new Set()
    cache.clear()
  }

  // For tests: the chain of chunks asked for so far.
  const settled = () => chain

  return { serviceTypesFor, ensureLoaded, clear, flush, settled }
}

export const serviceTagLoader = createServiceTagLoader()
