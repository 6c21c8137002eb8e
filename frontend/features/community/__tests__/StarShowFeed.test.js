// The feed's states before it has a video: the shared loading state from the first moment
// (also before the first fetch starts), the failure with its reload once every first fetch failed.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import StarShowFeed from '../starShow/StarShowFeed.vue'

afterEach(unmountAll)

const shown = (root) => ({
  loading: Boolean(root.querySelector('[data-testid="star-show-loading"] [data-testid="pane-loading"]')),
  failed: Boolean(root.querySelector('[data-testid="star-show-error"]')),
})

describe('the star show feed', () => {
  it('shows the loading state while inactive and while the first fetch is held', async () => {
    const repository = { fetchNext: vi.fn(() => new Promise(() => {})) }
    const { root, state } = mount(StarShowFeed, { active: false, repository })
    await nextTick()
    expect(shown(root)).toEqual({ loading: true, failed: false })
    state.active = true
    await vi.waitFor(() => expect(repository.fetchNext).toHaveBeenCalled())
    expect(shown(root)).toEqual({ loading: true, failed: false })
  })

  it('shows the failure with its reload once the first fetches failed', async () => {
    const repository = { fetchNext: vi.fn(async () => Promise.reject(new Error('视频加载失败'))) }
    const { root } = mount(StarShowFeed, { active: true, repository })
    await vi.waitFor(() => expect(shown(root)).toEqual({ loading: false, failed: true }))
    expect(root.querySelector('[data-testid="star-show-error"]').textContent).toContain('视频加载失败')
  })
})
