// @vitest-environment node
// The group face picker over fakes: a default avatar needs its storage id, a change goes
// to the chat group, then the marketplace record, then the open views; select-only mode
// touches neither; each failure names what failed.
import { describe, expect, it, vi } from 'vitest'
import { MISSING_OSS_ID, useGroupAvatarPicker } from '../composables/useGroupAvatarPicker.js'

const PRESET = { id: '1', url: 'http://x/avatars/1.png', ossId: '900000001' }

function setup({ chat: chatOverrides = {}, repository: repositoryOverrides = {}, upload } = {}) {
  const calls = []
  const toast = { success: vi.fn(), error: vi.fn() }
  const chat = {
    updateGroupProfile: vi.fn(async (profile) => calls.push(['chat', profile])),
    notifyGroupProfileUpdated: vi.fn((id) => calls.push(['notify', id])),
    ...chatOverrides,
  }
  const repository = { syncProfile: vi.fn(async (body) => calls.push(['server', body])), ...repositoryOverrides }
  const picker = useGroupAvatarPicker({
    chat,
    repository,
    loadDefaults: async () => [PRESET, { id: '6', url: 'http://x/avatars/6.png' }, { id: '7' }],
    upload: upload ?? (async () => ({ url: 'http://x/files/9/face.jpg', ossId: '9' })),
    toast,
  })
  return { picker, chat, repository, toast, calls }
}
const CHANGE = { groupId: 'g1', selectOnly: false }

describe('group avatar picker', () => {
  it('sets the chat face, then the record, then tells the open views', async () => {
    const { picker, toast, calls } = setup()
    expect(await picker.chooseDefault(PRESET, CHANGE)).toEqual({ url: PRESET.url, ossId: PRESET.ossId })
    expect(calls).toEqual([
      ['chat', { groupID: 'g1', avatar: PRESET.url }],
      ['server', { imGroupId: 'g1', faceOssId: PRESET.ossId }],
      ['notify', 'g1'],
    ])
    expect(picker.face.value).toBe(PRESET.url)
    expect(toast.success).toHaveBeenCalledWith('群头像已更新')
  })

  it('refuses a default avatar without a storage id before any call', async () => {
    const { picker, toast, calls } = setup()
    await picker.loadDefaults()
    // An entry without an address is no choice at all.
    expect(picker.defaults.value.map((avatar) => avatar.id)).toEqual(['1', '6'])
    expect(await picker.chooseDefault(picker.defaults.value[1], CHANGE)).toBeNull()
    expect(toast.error).toHaveBeenCalledWith(MISSING_OSS_ID)
    expect(calls).toEqual([])
  })

  it('in select-only mode only hands the choice back', async () => {
    const { picker, calls } = setup()
    expect(await picker.uploadCropped(new Blob(['x']), { groupId: '', selectOnly: true })).toEqual({ url: 'http://x/files/9/face.jpg', ossId: '9' })
    expect(picker.face.value).toBe('http://x/files/9/face.jpg')
    expect(calls).toEqual([])
  })

  it.each([
    ['an upload', { upload: async () => Promise.reject(new Error('')) }, 'upload', '群头像上传失败', []],
    ['an upload the server names', { upload: async () => Promise.reject(new Error('文件过大')) }, 'upload', '文件过大', []],
    ['the chat face', { chat: { updateGroupProfile: async () => Promise.reject(new Error('')) } }, 'default', '群头像更新失败', []],
    [
      'the record',
      { repository: { syncProfile: async () => Promise.reject(new Error('群头像只能使用自己上传的图片')) } },
      'default',
      '群头像只能使用自己上传的图片',
      [['chat', { groupID: 'g1', avatar: PRESET.url }]],
    ],
  ])('a failing %s is told, the face stays and the views are not told', async (_, overrides, how, text, expected) => {
    const { picker, toast, calls } = setup(overrides)
    picker.reset('http://x/old.png')
    const answer = how === 'upload' ? await picker.uploadCropped(new Blob(['x']), CHANGE) : await picker.chooseDefault(PRESET, CHANGE)
    expect(answer).toBeNull()
    expect(toast.error).toHaveBeenCalledWith(text)
    expect(calls).toEqual(expected)
    expect(picker.face.value).toBe('http://x/old.png')
    expect(picker.busy.value).toBe(false)
  })

  it('shows the failed load of the defaults with its text', async () => {
    const toast = { success: vi.fn(), error: vi.fn() }
    const picker = useGroupAvatarPicker({ loadDefaults: async () => Promise.reject(new Error('')), toast })
    await picker.loadDefaults()
    expect([picker.defaultsState.value, picker.defaultsError.value]).toEqual(['failed', '加载默认头像失败'])
  })
})
