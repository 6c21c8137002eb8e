/*
 * Pictures redrawn as JPEG off the page's thread. A few dedicated workers take one picture
 * at a time from one queue, so a batch of large photos neither blocks the page nor holds
 * more than `slots` decoded pictures at once; callers get their own picture back whatever
 * order the workers finish in. Where the engine cannot redraw in a worker (no Worker,
 * OffscreenCanvas or createImageBitmap there, or the worker script does not load), the
 * same queue hands the picture to `onPage`.
 */
import { RedrawOutcome } from './pictureRedrawJob.js'

// An idle worker is kept this long for the next picture of a batch, then let go.
export const REDRAW_WORKER_IDLE_MS = 30_000
const UNSUPPORTED = Symbol('unsupported')

export const spawnRedrawWorker = () => new Worker(new URL('./pictureRedraw.worker.js', import.meta.url), { type: 'module' })

export const canRedrawOffThread = (scope = globalThis) => typeof scope.Worker === 'function' && typeof scope.OffscreenCanvas === 'function'

// Two pictures at a time where the machine has the cores; a decoded 24-megapixel photo is
// close to 100 MB, so more would mostly add memory.
export function redrawSlots(scope = globalThis) {
  const cores = Number(scope.navigator?.hardwareConcurrency) || 2
  return Math.max(1, Math.min(2, cores - 1))
}

/*
 * onPage     (file, { quality, background, timeoutMs }) -> Promise<Blob | null>
 * spawn      () -> Worker
 * slots      pictures in work at once
 * offThread  whether workers are tried at all
 * timers     { setTimeout, clearTimeout }
 * -> { redraw(file, { quality, background, timeoutMs, previewWidth, onPreview }) -> Promise<Blob | null> },
 *    rejecting
 *    when the picture cannot be decoded or encoded, or takes longer than timeoutMs
 */
export function createPictureRedraw({ onPage, spawn = spawnRedrawWorker, slots = redrawSlots(), offThread = canRedrawOffThread(), timers = globalThis }) {
  const queue = []
  const idle = []
  let running = 0
  let sequence = 0
  let workersWork = offThread

  function pump() {
    while (running < slots && queue.length > 0) {
      const job = queue.shift()
      running += 1
      run(job)
        .then(job.resolve, job.reject)
        .finally(() => {
          running -= 1
          pump()
        })
    }
  }

  async function run({ file, options }) {
    if (workersWork) {
      const answer = await onWorker(file, options)
      if (answer !== UNSUPPORTED) return answer
    }
    return onPage(file, options)
  }

  function takeWorker() {
    const kept = idle.pop()
    if (kept) {
      timers.clearTimeout(kept.timer)
      return kept
    }
    return { worker: spawn(), proven: false }
  }

  function putBack(entry) {
    entry.proven = true
    entry.timer = timers.setTimeout(() => {
      idle.splice(idle.indexOf(entry), 1)
      entry.worker.terminate()
    }, REDRAW_WORKER_IDLE_MS)
    idle.push(entry)
  }

  function onWorker(file, { quality, background, timeoutMs, previewWidth = 0, onPreview = () => {} }) {
    let entry
    try {
      entry = takeWorker()
    } catch {
      workersWork = false
      return Promise.resolve(UNSUPPORTED)
    }
    const { worker } = entry
    const id = (sequence += 1)
    return new Promise((resolve, reject) => {
      const timer = timeoutMs > 0 ? timers.setTimeout(() => settle(null, new Error('picture redraw timeout')), timeoutMs) : null
      // keep: the worker may take the next picture
      function settle(keep, error, value) {
        if (timer !== null) timers.clearTimeout(timer)
        worker.onmessage = worker.onerror = worker.onmessageerror = null
        if (keep) putBack(entry)
        else worker.terminate()
        if (error) reject(error)
        else resolve(value)
      }
      worker.onmessage = ({ data }) => {
        if (data?.id !== id) return
        if (data.preview) return onPreview(data.preview)
        if (data.outcome === RedrawOutcome.done) settle(true, null, data.blob)
        else if (data.outcome === RedrawOutcome.failed) settle(true, new Error('picture redraw failed'))
        else {
          workersWork = false
          settle(false, null, UNSUPPORTED)
        }
      }
      worker.onmessageerror = () => settle(false, new Error('picture redraw failed'))
      // A worker that never answered did not load: the engine cannot run it. One that has
      // answered before and fails now was lost on this picture.
      worker.onerror = (event) => {
        event?.preventDefault?.()
        if (entry.proven) return settle(false, new Error('picture redraw failed'))
        workersWork = false
        settle(false, null, UNSUPPORTED)
      }
      worker.postMessage({ id, file, quality, background, previewWidth })
    })
  }

  return {
    redraw(file, options = {}) {
      return new Promise((resolve, reject) => {
        queue.push({ file, options, resolve, reject })
        pump()
      })
    },
  }
}
