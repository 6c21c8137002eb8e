// @vitest-environment node
// The followers tab: the followers new when it opened go on top, until "刷新".
import { describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { useFollowsPanel } from '../composables/useFollowsPanel.js'

vi.mock('../../conversations/index.js', () => ({ conversationsRepository: {} }))

const row = (n) => ({ userId: `p${n}`, imUserId: `u${n}`, displayName: `粉丝${n}` })

describe('the followers tab', () => {
  it('sets the new followers apart when it opens, and no longer after a refresh', async () => {
    const repository = { page: vi.fn(async () => ({ rows: [row(1), row(2), row(3)], total: 3 })) }
    const followers = { markSeen: vi.fn(() => ['u3']) }
    const panel = effectScope().run(() => useFollowsPanel({ repository, followers }))
    await panel.open('followers')
    const ids = () => [panel.shown.value.fresh.map((entry) => entry.imUserId), panel.shown.value.rest.map((entry) => entry.imUserId)]
    expect(ids()).toEqual([['u3'], ['u1', 'u2']])
    await panel.refresh()
    expect(ids()).toEqual([[], ['u1', 'u2', 'u3']])
    expect(repository.page).toHaveBeenCalledTimes(2)
  })
})
