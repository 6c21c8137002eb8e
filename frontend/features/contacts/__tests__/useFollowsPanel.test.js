// @vitest-environment node
// The followers tab: the followers new when it opened stay on top through 刷新 and the
// reload a follow-back asks for, until the tab opens again.
import { describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { useFollowsPanel } from '../composables/useFollowsPanel.js'

vi.mock('../../conversations/index.js', () => ({ conversationsRepository: {} }))

const row = (n) => ({ userId: `p${n}`, imUserId: `u${n}`, displayName: `粉丝${n}` })

describe('the followers tab', () => {
  it('keeps the followers new at opening on top after a reload, until the tab opens again', async () => {
    const repository = { page: vi.fn(async () => ({ rows: [row(1), row(2), row(3)], total: 3 })) }
    // The badge's new followers are handed over once: the next opening finds none.
    const followers = { markSeen: vi.fn().mockReturnValueOnce(['u3']).mockReturnValue([]) }
    const panel = effectScope().run(() => useFollowsPanel({ repository, followers }))
    const ids = () => [panel.shown.value.fresh.map((entry) => entry.imUserId), panel.shown.value.rest.map((entry) => entry.imUserId)]
    await panel.open('followers')
    expect(ids()).toEqual([['u3'], ['u1', 'u2']])
    await panel.reload()
    expect(ids()).toEqual([['u3'], ['u1', 'u2']])
    await panel.open('following')
    await panel.open('followers')
    expect(ids()).toEqual([[], ['u1', 'u2', 'u3']])
    expect(repository.page).toHaveBeenCalledTimes(4)
  })
})
