// "发起群聊" on macOS: the footer names both keys, "⌘/Ctrl + Enter 创建", as on every
// platform, and both modifiers with Enter create.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount, unmountAll } from '../../../test/mount.js'
import GroupCreateDialog from '../components/GroupCreateDialog.vue'

vi.mock('../../../app/platform.js', async (original) => ({ ...(await original()), runtimePlatform: () => 'macos', isMacPlatform: () => true }))

afterEach(unmountAll)

describe('the group create dialog on macOS', () => {
  it.each([
    ['⌘', { metaKey: true }],
    ['Ctrl', { ctrlKey: true }],
  ])('shows one hint for both keys, and %s with Enter creates', async (_, modifier) => {
    const friend = { userId: '10002', imUserId: 'u2', username: 'jie', nickname: '阿杰' }
    const repository = { create: vi.fn(async () => ({ imGroupId: 'g1', groupType: 'Work' })) }
    mount(GroupCreateDialog, { open: true, loadFriends: async () => [friend], loadGames: async () => [], repository })
    const card = await vi.waitFor(() => document.querySelector('[data-testid="group-create-friend-jie"]') ?? Promise.reject(new Error('no friend row')))
    expect(document.querySelector('.gd-hint').textContent.trim()).toBe('⌘/Ctrl + Enter 创建')
    card.click()
    card.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, ...modifier }))
    await vi.waitFor(() => expect(repository.create).toHaveBeenCalledTimes(1))
  })
})
