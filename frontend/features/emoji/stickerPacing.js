/*
 * The emoji center's pacing of a pack's stickers: they are revealed a slice at a time so
 * a large pack never draws in one task, and their addresses are looked up in the desktop
 * file cache a few at a time. A new selection cancels both: nothing more is looked up,
 * downloaded or drawn for the pack left behind.
 */
export const Pacing = Object.freeze({
  firstStickers: 18,
  stepStickers: 18,
  stepMs: 48,
  resolveBatch: 6,
  resolveGapMs: 48,
  // The shell's downloads run two at a time; asking no faster keeps none queued behind
  // them, where a switch could no longer take them back.
  parallelDownloads: 2,
})

const timers = { schedule: (fn, ms) => setTimeout(fn, ms), cancel: (id) => clearTimeout(id) }

// Reveals `total` stickers: the first slice at once, then one slice per step of the
// clock, so a late timer (a busy page) catches up instead of falling behind.
// onCount(n) hears each new count.
export function createStickerReveal({ onCount, schedule = timers.schedule, cancel = timers.cancel, now = () => performance.now(), pacing = Pacing }) {
  let timer = null
  const stop = () => {
    if (timer !== null) cancel(timer)
    timer = null
  }
  function start(total) {
    stop()
    const startedAt = now()
    let shown = Math.min(pacing.firstStickers, total)
    onCount(shown)
    const step = () => {
      timer = null
      const steps = Math.max(1, Math.floor((now() - startedAt) / pacing.stepMs))
      const next = Math.min(total, Math.max(shown + pacing.stepStickers, pacing.firstStickers + steps * pacing.stepStickers))
      if (next === shown) return
      shown = next
      onCount(shown)
      if (shown < total) timer = schedule(step, pacing.stepMs)
    }
    if (shown < total) timer = schedule(step, pacing.stepMs)
  }
  return { start, stop }
}

/*
 * Looks up [{ key, request }] (file cache sticker requests) in batches, a gap between
 * them, preferring the preview files; what the disk lacks is downloaded into the cache,
 * at most two at a time, and its cached address follows. onAddress(key, address) hears
 * the local addresses only. `run` answers once the first batch is applied; `cancel`
 * drops everything not asked yet and ignores the answers still coming.
 */
export function createStickerResolver({ fileCache, onAddress, schedule = timers.schedule, cancel = timers.cancel, pacing = Pacing }) {
  let job = null

  function stop() {
    if (!job) return
    job.cancelled = true
    if (job.timer !== null) cancel(job.timer)
    job = null
  }

  const lookup = (request) => ({ ...request, preferPreview: true, skipRemoteMetaLookup: true, prefetch: false })

  function pumpDownloads(current) {
    while (!current.cancelled && current.running < pacing.parallelDownloads && current.downloads.length > 0) {
      const { key, request } = current.downloads.shift()
      current.running++
      Promise.resolve()
        .then(() => fileCache.prefetchStickerAsset(lookup(request)))
        .then(
          (address) => {
            if (!current.cancelled && address && address !== request.remoteUrl) onAddress(key, address)
          },
          () => {},
        )
        .finally(() => {
          current.running--
          pumpDownloads(current)
        })
    }
  }

  async function resolveBatch(current) {
    current.timer = null
    const batch = current.queue.splice(0, pacing.resolveBatch)
    const found = await Promise.all(batch.map(({ request }) => Promise.resolve(fileCache.resolveStickerAsset(lookup(request))).catch(() => '')))
    if (current.cancelled) return
    batch.forEach((item, index) => {
      const address = found[index]
      if (address && address !== item.request.remoteUrl) onAddress(item.key, address)
      else if (item.request.remoteUrl) current.downloads.push(item)
    })
    pumpDownloads(current)
    if (current.queue.length > 0) current.timer = schedule(() => resolveBatch(current), pacing.resolveGapMs)
  }

  async function run(items) {
    stop()
    if (!fileCache?.isSupported?.() || items.length === 0) return
    const current = { queue: [...items], downloads: [], running: 0, timer: null, cancelled: false }
    job = current
    await resolveBatch(current)
  }

  return { run, cancel: stop }
}
