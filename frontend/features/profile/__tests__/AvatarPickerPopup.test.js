import { afterEach, describe, expect, it, vi } from 'vitest'
import { storage } from '../../../app/storage.js'
import { toast } from '../../../app/ui/toast.js'
import { settle } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import AvatarPickerPopup from '../components/AvatarPickerPopup.vue'

const fakes = vi.hoisted(() => ({
  user: { refreshAndAnnounceUser: null },
  updateProfile: null,
  fetch: null,
}))
vi.mock('../../../session/currentUser.js', async (original) => {
  const real = await original()
  return { ...real, currentUser: { ...real.currentUser, refreshAndAnnounceUser: () => fakes.user.refreshAndAnnounceUser() } }
})
vi.mock('../profileRepository.js', async (original) => ({
  ...(await original()),
  profileRepository: { updateProfile: (fields) => fakes.updateProfile(fields) },
  defaultAvatarService: { fetch: (force) => fakes.fetch(force) },
}))

afterEach(() => {
  unmountAll()
  storage.remove('user_info_cache')
  vi.restoreAllMocks()
})

const AVATARS = [
  { id: '1', url: 'http://127.0.0.1/avatars/default/1.png', ossId: '900000001', sort: 1 },
  { id: '6', url: 'http://127.0.0.1/avatars/default/6.png', sort: 2 },
]

describe('the avatar picker', () => {
  it('shows the initial without an avatar, and saves a default avatar without a storage id by its address', async () => {
    storage.set('user_info_cache', JSON.stringify({ nickname: 'quillo' }))
    fakes.fetch = vi.fn(async () => AVATARS)
    fakes.updateProfile = vi.fn(async () => ({}))
    fakes.user.refreshAndAnnounceUser = vi.fn(async () => ({}))
    const success = vi.spyOn(toast, 'success')
    const { root, events } = mount(AvatarPickerPopup)
    await settle()
    expect(root.querySelector('[data-testid="avatar-picker-preview"]').textContent).toBe('Q')
    const options = root.querySelectorAll('[data-testid="avatar-picker-option"]')
    expect(options).toHaveLength(2)
    options[1].click()
    await settle()
    expect(fakes.updateProfile).toHaveBeenCalledWith({ avatarOssId: 'http://127.0.0.1/avatars/default/6.png' })
    expect(fakes.user.refreshAndAnnounceUser).toHaveBeenCalled()
    expect(success).toHaveBeenCalledWith('头像已更新')
    expect(events).toEqual([['close']])
  })

  it('shows the failure of the list and of a save, and stays open', async () => {
    fakes.fetch = vi.fn(async () => Promise.reject(new Error('')))
    const { root } = mount(AvatarPickerPopup)
    await settle()
    expect(root.querySelector('[data-testid="avatar-picker-error"]').textContent).toContain('加载默认头像失败')

    fakes.fetch = vi.fn(async () => AVATARS)
    fakes.updateProfile = vi.fn(async () => Promise.reject(new Error('头像无效，请重新选择')))
    const error = vi.spyOn(toast, 'error')
    root.querySelector('[data-testid="avatar-picker-retry"]').click()
    await settle()
    root.querySelector('[data-testid="avatar-picker-option"]').click()
    await settle()
    expect(fakes.updateProfile).toHaveBeenCalledWith({ avatarOssId: '900000001' })
    expect(error).toHaveBeenCalledWith('头像无效，请重新选择')
  })
})
