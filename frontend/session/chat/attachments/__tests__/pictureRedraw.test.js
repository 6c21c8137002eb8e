// @vitest-environment node
// Pictures redrawn in workers: a bounded queue whose callers each get their own picture,
// the page's redraw where the engine cannot do it in a worker, a picture that fails or
// hangs failing alone; and the worker's own job (natural size, over the background, JPEG).
import { afterEach, describe, expect, it, vi } from 'vitest'
import { REDRAW_WORKER_IDLE_MS, createPictureRedraw } from '../pictureRedraw.js'
import { RedrawOutcome, redrawAnswer } from '../pictureRedrawJob.js'

const blob = (label) => new Blob([label], { type: 'image/jpeg' })
const photo = (name) => new File(['x'], name, { type: 'image/jpeg' })

class FakeWorker {
  posted = []
  terminated = false
  postMessage(data) {
    this.posted.push(data)
  }
  answer(outcome, result) {
    this.onmessage?.({ data: { id: this.posted.at(-1).id, outcome, blob: result } })
  }
  preview(result) {
    this.onmessage?.({ data: { id: this.posted.at(-1).id, preview: result } })
  }
  crash() {
    this.onerror?.({ preventDefault() {} })
  }
  terminate() {
    this.terminated = true
  }
}

function queueWith({ slots = 2, offThread = true, onPage = vi.fn(async () => blob('page')) } = {}) {
  const workers = []
  const spawn = () => workers.push(new FakeWorker()) && workers.at(-1)
  return { workers, onPage, queue: createPictureRedraw({ onPage, spawn, slots, offThread }) }
}
const settled = async (promise) =>
  promise.then(
    (value) => ['ok', value],
    (error) => ['error', error.message],
  )

afterEach(() => vi.useRealTimers())

describe('the picture redraw queue', () => {
  it('works on at most `slots` pictures, answers each caller with its own and reuses idle workers', async () => {
    const { workers, queue, onPage } = queueWith({ slots: 2 })
    const previews = []
    const options = { quality: 0.88, background: '#ffffff', previewWidth: 360, onPreview: (small) => previews.push(small) }
    const asked = ['a.jpg', 'b.jpg', 'c.jpg'].map((name) => queue.redraw(photo(name), options))
    expect(workers.map((worker) => worker.posted.map((job) => job.file.name))).toEqual([['a.jpg'], ['b.jpg']])
    expect(workers[0].posted[0]).toMatchObject({ quality: 0.88, background: '#ffffff', previewWidth: 360 })
    // A preview on the way does not end the picture's work.
    workers[0].preview(blob('small'))
    expect(await previews[0].text()).toBe('small')

    // The second finishes first and takes the third; the first finishes last.
    workers[1].answer(RedrawOutcome.done, blob('B'))
    await vi.waitFor(() => expect(workers[1].posted).toHaveLength(2))
    workers[1].answer(RedrawOutcome.done, blob('C'))
    workers[0].answer(RedrawOutcome.done, blob('A'))
    const texts = await Promise.all(asked.map(async (answer) => (await answer).text()))
    expect(texts).toEqual(['A', 'B', 'C'])
    expect(workers).toHaveLength(2)
    expect(onPage).not.toHaveBeenCalled()
  })

  it.each([
    ['the worker script does not load', (worker) => worker.crash()],
    ['the worker lacks OffscreenCanvas', (worker) => worker.answer(RedrawOutcome.unsupported)],
  ])('redraws on the page when %s, then for every later picture', async (_, fail) => {
    const { workers, queue, onPage } = queueWith({ slots: 1 })
    const first = queue.redraw(photo('a.jpg'), { quality: 0.88 })
    fail(workers[0])
    expect(await (await first).text()).toBe('page')
    expect(workers[0].terminated).toBe(true)
    await queue.redraw(photo('b.jpg'), { quality: 0.88 })
    expect(onPage.mock.calls.map(([file, options]) => [file.name, options.quality])).toEqual([
      ['a.jpg', 0.88],
      ['b.jpg', 0.88],
    ])
    expect(workers).toHaveLength(1)
  })

  it('fails only the picture that cannot be decoded, is lost or runs past its time', async () => {
    vi.useFakeTimers()
    const { workers, queue, onPage } = queueWith({ slots: 1 })
    const [undecodable, lost, slow] = ['bad.jpg', 'huge.jpg', 'slow.jpg'].map((name) => settled(queue.redraw(photo(name), { timeoutMs: 1000 })))
    const fine = queue.redraw(photo('fine.jpg'), { timeoutMs: 1000 })

    workers[0].answer(RedrawOutcome.failed)
    expect(await undecodable).toEqual(['error', 'picture redraw failed'])
    // The same worker took the next picture and is lost on it: only that picture fails.
    await vi.waitFor(() => expect(workers[0].posted).toHaveLength(2))
    workers[0].crash()
    expect(await lost).toEqual(['error', 'picture redraw failed'])
    await vi.waitFor(() => expect(workers).toHaveLength(2))
    await vi.advanceTimersByTimeAsync(1000)
    expect(await slow).toEqual(['error', 'picture redraw timeout'])
    expect(workers.slice(0, 2).map((worker) => worker.terminated)).toEqual([true, true])
    await vi.waitFor(() => expect(workers).toHaveLength(3))
    workers[2].answer(RedrawOutcome.done, blob('F'))
    expect(await (await fine).text()).toBe('F')
    expect(onPage).not.toHaveBeenCalled()

    // An idle worker is let go after a while.
    await vi.advanceTimersByTimeAsync(REDRAW_WORKER_IDLE_MS)
    expect(workers[2].terminated).toBe(true)
  })

  it('bounds the page redraw the same way where workers are not tried', async () => {
    const waiting = []
    const onPage = vi.fn(() => new Promise((resolve) => waiting.push(resolve)))
    const { workers, queue } = queueWith({ slots: 1, offThread: false, onPage })
    const asked = [queue.redraw(photo('a.jpg'), {}), queue.redraw(photo('b.jpg'), {})]
    expect(onPage).toHaveBeenCalledTimes(1)
    waiting[0](blob('A'))
    await vi.waitFor(() => expect(onPage).toHaveBeenCalledTimes(2))
    waiting[1](null)
    expect(await Promise.all(asked.map((answer) => answer.then((value) => value?.size ?? null)))).toEqual([1, null])
    expect(workers).toHaveLength(0)
  })
})

// A scope with createImageBitmap and an OffscreenCanvas that notes what is drawn.
function workerScope({ decode = async () => ({ width: 6000, height: 4000, close: vi.fn() }), encoded = blob('jpeg'), bitmapRenderer = true } = {}) {
  const drawn = []
  class OffscreenCanvas {
    constructor(width, height) {
      drawn.push(['canvas', width, height])
    }
    getContext(kind) {
      if (kind === 'bitmaprenderer') return bitmapRenderer ? { transferFromImageBitmap: (bitmap) => drawn.push(['handed', bitmap.width, bitmap.height]) } : null
      return {
        set fillStyle(value) {
          drawn.push(['fill', value])
        },
        fillRect: (...box) => drawn.push(['fillRect', ...box]),
        drawImage: (_, x, y) => drawn.push(['draw', x, y]),
      }
    }
    async convertToBlob(options) {
      drawn.push(['encode', options])
      return encoded
    }
  }
  return { drawn, scope: { createImageBitmap: vi.fn(decode), OffscreenCanvas } }
}

describe('a redraw in the worker', () => {
  it('draws a picture that may be transparent at its natural size over the background and encodes a JPEG', async () => {
    const bitmap = { width: 6000, height: 4000, close: vi.fn() }
    const small = { width: 360, height: 240, close: vi.fn() }
    const { drawn, scope } = workerScope({ decode: async (source, options) => (options ? small : bitmap) })
    const file = new File(['x'], 'a.png', { type: 'image/png' })
    const posted = []
    const answer = await redrawAnswer({ id: 7, file, quality: 0.88, background: '#ffffff', previewWidth: 360 }, scope, (message) => posted.push(message))
    expect(answer).toMatchObject({ id: 7, outcome: RedrawOutcome.done })
    expect(await answer.blob.text()).toBe('jpeg')
    expect(scope.createImageBitmap.mock.calls).toEqual([[file], [bitmap, { resizeWidth: 360, resizeQuality: 'medium' }]])
    // The small copy goes out first, drawn the same way.
    expect(posted).toEqual([{ id: 7, preview: expect.any(Blob) }])
    expect(small.close).toHaveBeenCalledTimes(1)
    expect(drawn).toEqual([
      ['canvas', 360, 240],
      ['fill', '#ffffff'],
      ['fillRect', 0, 0, 360, 240],
      ['draw', 0, 0],
      ['encode', { type: 'image/jpeg', quality: 0.8 }],
      ['canvas', 6000, 4000],
      ['fill', '#ffffff'],
      ['fillRect', 0, 0, 6000, 4000],
      ['draw', 0, 0],
      ['encode', { type: 'image/jpeg', quality: 0.88 }],
    ])
    expect(bitmap.close).toHaveBeenCalledTimes(1)
  })

  it.each([
    ["hands a JPEG's bitmap to the canvas as it is", true, [['handed', 6000, 4000]]],
    [
      'draws a JPEG where the canvas cannot take a bitmap',
      false,
      [
        ['fill', '#ffffff'],
        ['fillRect', 0, 0, 6000, 4000],
        ['draw', 0, 0],
      ],
    ],
  ])('%s', async (_, bitmapRenderer, painted) => {
    const { drawn, scope } = workerScope({ bitmapRenderer })
    const answer = await redrawAnswer({ id: 2, file: photo('a.jpg'), quality: 0.88, background: '#ffffff' }, scope)
    expect(answer.outcome).toBe(RedrawOutcome.done)
    expect(drawn).toEqual([['canvas', 6000, 4000], ...painted, ['encode', { type: 'image/jpeg', quality: 0.88 }]])
  })

  it.each([
    ['no OffscreenCanvas', { createImageBitmap: async () => ({}) }, RedrawOutcome.unsupported],
    ['a picture that does not decode', workerScope({ decode: async () => Promise.reject(new Error('bad')) }).scope, RedrawOutcome.failed],
    ['an empty encoding', workerScope({ encoded: new Blob([]) }).scope, RedrawOutcome.failed],
  ])('answers %s with its outcome', async (_, scope, outcome) => {
    expect(await redrawAnswer({ id: 1, file: photo('a.jpg'), quality: 0.88, background: '#ffffff' }, scope)).toEqual({ id: 1, outcome })
  })
})
