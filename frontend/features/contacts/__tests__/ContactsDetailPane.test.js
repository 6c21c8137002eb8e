// The follows panel in the contacts section: the followers new when the tab opened keep
// their "新关注" place on top through 刷新 and through the refresh a follow-back asks for.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { CONTACT_REFRESH_REQUESTED_EVENT, raisePageEvent } from '../../../app/events.js'
import { mount, unmountAll } from '../../../test/mount.js'
import ContactsDetailPane from '../components/ContactsDetailPane.vue'
import { newFollowers } from '../stores/newFollowers.js'

vi.mock('../../conversations/index.js', () => ({ conversationsRepository: {}, listRelations: {} }))
vi.mock('../../groups/index.js', () => ({ groupApplications: {}, loadGroupApplicationList: () => Promise.resolve({ render: () => null }) }))

const row = (n) => ({ userId: `p${n}`, imUserId: `u${n}`, nickname: `粉丝${n}`, following: false })

afterEach(() => {
  unmountAll()
  vi.restoreAllMocks()
})

describe('the follows panel', () => {
  it('keeps the new followers on top after 刷新 and after a follow-back refresh', async () => {
    vi.spyOn(newFollowers, 'markSeen').mockReturnValueOnce(['u3']).mockReturnValue([])
    const repository = { page: vi.fn(async () => ({ rows: [row(1), row(2), row(3)], total: 3 })), listAll: vi.fn(async () => []) }
    const { root } = mount(ContactsDetailPane, { panel: 'follows', repository })
    const marked = () => [...root.querySelectorAll('[data-testid="follow-row-new"]')].map((mark) => mark.closest('.follow-row').dataset.testid)
    const loads = async (count) => vi.waitFor(() => expect(repository.page).toHaveBeenCalledTimes(count))

    root.querySelector('[data-testid="follows-tab-followers"]').click()
    await loads(2)
    await vi.waitFor(() => expect(marked()).toEqual(['follow-row-u3']))

    root.querySelector('[data-testid="contacts-refresh"]').click()
    await loads(3)
    raisePageEvent(CONTACT_REFRESH_REQUESTED_EVENT, { scopes: ['friends'] })
    await loads(4)
    await vi.waitFor(() => expect(root.querySelector('[data-testid="contacts-refresh"]').disabled).toBe(false))
    expect(marked()).toEqual(['follow-row-u3'])
    expect(root.querySelector('.follows-divider').textContent).toBe('以往关注 · 2')
  })
})
