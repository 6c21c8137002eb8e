import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { storage } from '../../../app/storage.js'
import { toast } from '../../../app/ui/toast.js'
import { settle } from '../../../test/fakeShell.js'
import { mount, unmountAll } from '../../../test/mount.js'
import ProfileEditPopup from '../components/ProfileEditPopup.vue'

const fakes = vi.hoisted(() => ({
  user: { refreshUser: null, refreshAndAnnounceUser: null },
  updateProfile: null,
  loadRuleStatus: null,
}))
vi.mock('../../../session/currentUser.js', async (original) => {
  const real = await original()
  const currentUser = { ...real.currentUser, refreshUser: () => fakes.user.refreshUser(), refreshAndAnnounceUser: () => fakes.user.refreshAndAnnounceUser() }
  return { ...real, currentUser }
})
vi.mock('../profileRepository.js', async (original) => ({
  ...(await original()),
  profileRepository: { updateProfile: (fields) => fakes.updateProfile(fields) },
}))
vi.mock('../growthService.js', async (original) => ({ ...(await original()), growthService: { loadRuleStatus: (code) => fakes.loadRuleStatus(code) } }))

const USER = { id: '1930000000000000001', username: 'demo', nickname: '演示玩家', sex: '0', bio: '周末开黑', city: '杭州', profile_tags: ['王者荣耀'] }
const query = (root, id) => root.querySelector(`[data-testid="${id}"]`)
const type = async (input, value) => {
  input.value = value
  input.dispatchEvent(new Event('input'))
  await nextTick()
}

beforeEach(() => {
  storage.set('user_info_cache', JSON.stringify(USER))
  fakes.updateProfile = vi.fn(async () => ({}))
  fakes.loadRuleStatus = vi.fn(async () => ({ amount: 50, earned: false }))
  fakes.user.refreshAndAnnounceUser = vi.fn(async () => USER)
  fakes.user.refreshUser = vi.fn(async () => USER)
})
afterEach(() => {
  unmountAll()
  storage.remove('user_info_cache')
  vi.restoreAllMocks()
})

describe('the profile editor', () => {
  it('fills the form from the cached record and shows what is missing and the reward', async () => {
    const { root } = mount(ProfileEditPopup)
    await settle()
    expect(query(root, 'profile-edit-display-name').textContent).toBe('演示玩家')
    expect(root.querySelector('.profile-id').textContent).toBe('ID: demo')
    expect(query(root, 'profile-edit-nickname').value).toBe('演示玩家')
    expect(query(root, 'profile-edit-gender').textContent).toBe('男')
    expect(query(root, 'profile-edit-completeness-count').textContent).toBe('2/4')
    expect(root.querySelector('.profile-hint').textContent).toBe('还差：头像、生日')
    expect(query(root, 'profile-edit-reward').textContent).toBe('补齐后可得 +50 成长值（一次性）')
    expect(fakes.loadRuleStatus).toHaveBeenCalledWith('complete_profile')

    window.dispatchEvent(new CustomEvent('zq:user-profile-updated', { detail: { userInfo: { avatar: 'http://127.0.0.1/a.png' } } }))
    await nextTick()
    expect(root.querySelector('.profile-avatar img').getAttribute('src')).toBe('http://127.0.0.1/a.png')
    expect(query(root, 'profile-edit-completeness-count').textContent).toBe('3/4')
  })

  it('refuses a 31-emoji nickname, saves a valid form, refreshes the record and closes', async () => {
    const warning = vi.spyOn(toast, 'warning')
    const success = vi.spyOn(toast, 'success')
    const { root, events } = mount(ProfileEditPopup)
    await settle()
    await type(query(root, 'profile-edit-nickname'), '😀'.repeat(31))
    query(root, 'profile-edit-save').click()
    await settle()
    expect(warning).toHaveBeenCalledWith('昵称不能超过 30 个字')
    expect(fakes.updateProfile).not.toHaveBeenCalled()

    await type(query(root, 'profile-edit-nickname'), '😀'.repeat(30))
    await type(query(root, 'profile-edit-tag-input'), '夜猫子')
    query(root, 'profile-edit-tag-input').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }))
    await nextTick()
    query(root, 'profile-edit-save').click()
    await settle()
    expect(fakes.updateProfile).toHaveBeenCalledWith({
      nickname: '😀'.repeat(30),
      sex: '0',
      province: '',
      city: '杭州',
      address: '',
      bio: '周末开黑',
      profileTags: ['王者荣耀', '夜猫子'],
    })
    expect(fakes.user.refreshAndAnnounceUser).toHaveBeenCalled()
    expect(success).toHaveBeenCalledWith('保存成功')
    expect(events).toEqual([['close']])
  })

  it('keeps the form and the window when the save fails', async () => {
    fakes.updateProfile = vi.fn(async () => Promise.reject(new Error('')))
    const error = vi.spyOn(toast, 'error')
    const { root, events } = mount(ProfileEditPopup)
    await settle()
    query(root, 'profile-edit-save').click()
    await settle()
    expect(error).toHaveBeenCalledWith('保存失败')
    expect(events).toEqual([])
    expect(query(root, 'profile-edit-save').disabled).toBe(false)
  })
})
