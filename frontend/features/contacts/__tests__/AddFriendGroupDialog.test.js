// "找人 / 找群": the person found is shown with the link to their community page, which
// opens the community on them and closes the dialog.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { shallowRef } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import AddFriendGroupDialog from '../components/AddFriendGroupDialog.vue'

const profile = {
  shown: shallowRef({ userId: 'u2' }),
  card: shallowRef({ name: '阿杰', serverUserId: '10002', self: false }),
  loading: shallowRef(false),
  busy: shallowRef(false),
  confirmingUnfollow: shallowRef(false),
  openCommunity: vi.fn(),
  open: vi.fn(),
  close: vi.fn(),
}
vi.mock('../composables/useProfileCard.js', () => ({ useProfileCard: () => profile }))
vi.mock('../../groups/index.js', () => ({ groupsRepository: {}, loadJoinGroupDialog: () => Promise.resolve({ render: () => null }) }))
vi.mock('../contactsRepository.js', () => ({ contactsRepository: {} }))

afterEach(unmountAll)

describe('the find dialog', () => {
  it("offers the person's community page, and gives way when it opens", async () => {
    const { root, events } = mount(AddFriendGroupDialog)
    const link = await vi.waitFor(() => document.querySelector('[data-testid="friend-profile-community"]') ?? Promise.reject(new Error('no link')))
    expect(link.textContent.trim()).toBe('TA 的社区主页')
    link.click()
    expect(profile.openCommunity).toHaveBeenCalledTimes(1)
    expect(events).toEqual([['close']])
    expect(root).toBeTruthy()
  })
})
