import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../../test/mount.js'
import { hevcDecision } from '../../../bubbles/hevcDecision.js'
import { mediaPreview } from '../../../bubbles/mediaPreview.js'
import MediaPreviewOverlay from '../MediaPreviewOverlay.vue'

// Plyr arrives only when the test lets it, as a module still loading would.
const plyr = vi.hoisted(() => {
  let release
  const loaded = new Promise((resolve) => (release = resolve))
  return { loaded, release: () => release(), built: [] }
})
vi.mock('plyr', async () => {
  await plyr.loaded
  return {
    default: class {
      constructor(element) {
        plyr.built.push(element)
      }
      destroy() {}
    },
  }
})

afterEach(() => {
  mediaPreview.closeMediaPreview()
  unmountAll()
  vi.restoreAllMocks()
})

describe('MediaPreviewOverlay', () => {
  it('starts a native video within the press that opened it, before its controls load', async () => {
    vi.spyOn(hevcDecision, 'decideVideoPlayback').mockResolvedValue('native')
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined)
    mount(MediaPreviewOverlay)
    // Only promise callbacks run between the press and the start: no task, no module load.
    mediaPreview.openVideoPreview({ src: 'http://127.0.0.1:9/media/clip-hevc.mp4', title: '视频' })
    for (let i = 0; i < 10 && !play.mock.calls.length; i++) await Promise.resolve()
    expect(play).toHaveBeenCalledTimes(1)
    expect(plyr.built).toEqual([])

    plyr.release()
    await vi.waitFor(() => expect(plyr.built).toHaveLength(1))
    expect(play).toHaveBeenCalledTimes(1)
    await nextTick()
    expect(document.querySelector('[data-testid="media-preview-video"]').dataset.mode).toBe('native')
  })
})
