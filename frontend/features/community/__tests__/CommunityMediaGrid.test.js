// A video without a cover has its first frame captured while the grid shows it; leaving
// aborts the capture. Pictures alone ask for nothing and leave nothing to abort.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount, unmountAll } from '../../../test/mount.js'
import CommunityMediaGrid from '../components/CommunityMediaGrid.vue'

const captureFirstFrame = vi.hoisted(() => vi.fn(() => new Promise(() => {})))
vi.mock('../../../shared/media/frameCapture.js', () => ({ captureFirstFrame }))

afterEach(() => {
  unmountAll()
  captureFirstFrame.mockClear()
  vi.restoreAllMocks()
})

describe('media grid captures', () => {
  it.each([
    ['pictures', [{ kind: 'image', url: 'https://cdn.test/a.png' }], []],
    ['a video with a cover', [{ kind: 'video', url: 'https://cdn.test/v.mp4', coverUrl: 'https://cdn.test/c.png' }], []],
    [
      'a video without one',
      [
        { kind: 'image', url: 'https://cdn.test/a.png' },
        { kind: 'video', url: 'https://cdn.test/v.mp4' },
      ],
      ['https://cdn.test/v.mp4'],
    ],
  ])('%s: captures asked for, and aborted on leaving', (_, media, captured) => {
    const abort = vi.spyOn(AbortController.prototype, 'abort')
    mount(CommunityMediaGrid, { media })
    expect(captureFirstFrame.mock.calls.map(([url]) => url)).toEqual(captured)
    unmountAll()
    expect(abort).toHaveBeenCalledTimes(captured.length ? 1 : 0)
    for (const [, { signal }] of captureFirstFrame.mock.calls) expect(signal.aborted).toBe(true)
  })
})
