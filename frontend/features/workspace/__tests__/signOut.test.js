// The menu's sign-out through the real auth and chat areas: what the account left in this
// page must be gone before a second account signs in in the same window.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import { imService } from '../../../session/chat/imService.js'
import { install as installChat, messageCache } from '../../chat/index.js'
import HomeView from '../components/HomeView.vue'

// The request layer's sign-out (its own tests cover the keys it removes).
vi.mock('../../../api/http.js', async (original) => ({ ...(await original()), logout: vi.fn(async () => true) }))
vi.mock('../workspaceRepository.js', async (original) => ({
  ...(await original()),
  workspaceRepository: {
    announcementPopup: async () => null,
  },
}))
vi.mock('../../../session/roles/roleRepository.js', async (original) => ({
  ...(await original()),
  roleRepository: {
    staffCapabilities: async () => ({ staff: false, roles: [], capabilities: [] }),
    providerIdentity: async () => false,
  },
}))

const $ = (id) => document.querySelector(`[data-testid="${id}"]`)
const CONVERSATION = 'C2Cpeer'

beforeAll(() => installChat())
afterEach(() => {
  unmountAll()
  removeFakeShell()
  messageCache.clear()
  storage.remove('im_user_id')
  vi.restoreAllMocks()
})

describe("the workspace menu's sign-out", () => {
  it('leaves no message or tray count of the account behind', async () => {
    const shell = installFakeShell()
    storage.set('im_user_id', 'u1')
    // The chat's sign-out is the last step before the view hands the sign-out on.
    const chatSignedOut = new Promise((resolve) => vi.spyOn(imService, 'logout').mockImplementation(async () => resolve()))
    messageCache.setOpen(CONVERSATION)
    messageCache.appendMessages(CONVERSATION, [{ messageID: 'm1', conversationID: CONVERSATION, kind: 'c2c', text: '只给 u1 看' }])
    expect(messageCache.read(CONVERSATION).messages).toHaveLength(1)

    const { events } = mount(HomeView, { view: 'home' })
    $('workspace-nav-more').click()
    await nextTick()
    $('workspace-home-sign-out').click()
    await nextTick()
    document.querySelector('.danger-confirm-ok').click()
    await chatSignedOut
    await vi.waitFor(() => expect(events).toEqual([['logout']]))

    expect(messageCache.read(CONVERSATION).messages).toEqual([])
    expect(shell.of('set_main_tray_unread_count').map((request) => request.args)).toEqual([{ count: 0 }])
    expect(imService.logout).toHaveBeenCalledTimes(1)
  })
})
