// @vitest-environment node
// Saving the welcome message and the offline reply: the version the client last saw goes
// out, the answered profile is taken, and a failure reloads the profile and keeps the
// dialog open for a retry with the fresh version.
import { describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { useStaffMessages } from '../composables/useStaffMessages.js'

const PROFILE = {
  version: 4,
  orderWelcomeMode: 'PLATFORM',
  orderWelcomeMessage: '',
  platformWelcomeMessage: '平台欢迎语',
  offlineReplyMode: 'PERSONAL',
  offlineReplyMessage: '我的离线回复',
  platformOfflineReply: '平台离线回复',
}

function setup({ welcome = vi.fn(), offline = vi.fn() } = {}) {
  const profile = ref(PROFILE)
  const notify = { success: vi.fn(), error: vi.fn() }
  const reloadProfile = vi.fn(async () => {
    profile.value = { ...profile.value, version: profile.value.version + 1 }
  })
  const messages = useStaffMessages({
    repository: { changeWelcomeMessage: welcome, changeOfflineReply: offline },
    notify,
    profile,
    setProfile: (value) => (profile.value = value),
    reloadProfile,
  })
  return { messages, profile, notify, reloadProfile, welcome, offline }
}

describe('the staff messages', () => {
  it.each([
    ['welcome', { title: '接待欢迎语', noun: '欢迎语', mode: 'PLATFORM', message: '', platformMessage: '平台欢迎语' }],
    ['offline', { title: '离线自动回复', noun: '离线回复', mode: 'PERSONAL', message: '我的离线回复', platformMessage: '平台离线回复' }],
  ])("opens the %s dialog with the profile's texts", (which, shown) => {
    const { messages } = setup()
    messages.edit(which)
    expect(messages.dialog.value).toMatchObject(shown)
  })

  it.each([
    ['welcome', 'welcome', '接待欢迎语已更新'],
    ['offline', 'offline', '离线自动回复已更新'],
  ])('saves the %s with the last seen version and takes the answered profile', async (which, call, saved) => {
    const answered = { ...PROFILE, version: 5 }
    const fns = { welcome: vi.fn(async () => answered), offline: vi.fn(async () => answered) }
    const { messages, profile, notify, reloadProfile } = setup(fns)
    messages.edit(which)
    await messages.save({ mode: 'PERSONAL', message: '新的' })
    expect(fns[call]).toHaveBeenCalledWith({ mode: 'PERSONAL', message: '新的', version: 4 })
    expect([profile.value, notify.success.mock.calls, messages.editing.value, reloadProfile.mock.calls.length]).toEqual([answered, [[saved]], '', 0])
  })

  it('reloads the profile when the answer carries none', async () => {
    const { messages, notify, reloadProfile } = setup({ welcome: vi.fn(async () => null) })
    messages.edit('welcome')
    await messages.save({ mode: 'PLATFORM', message: '' })
    expect([reloadProfile.mock.calls.length, notify.success.mock.calls]).toEqual([1, [['接待欢迎语已更新']]])
  })

  it.each([
    ['a stale version', 'welcome', Object.assign(new Error('资料已更新，请刷新后重试'), { code: 409 }), [['资料已更新，请刷新后重试']], 1],
    ['no message', 'offline', new Error(''), [['更新离线自动回复失败']], 1],
    ['a withdrawn role', 'welcome', Object.assign(new Error('无权限'), { forbidden: true }), [], 0],
  ])('on %s: says why, reloads, and keeps the dialog open', async (_, which, failure, errors, reloads) => {
    const fail = vi.fn(async () => Promise.reject(failure))
    const { messages, notify, reloadProfile } = setup({ welcome: fail, offline: fail })
    messages.edit(which)
    await messages.save({ mode: 'PERSONAL', message: '新的' })
    expect([notify.error.mock.calls, reloadProfile.mock.calls.length, messages.editing.value, messages.saving.value]).toEqual([errors, reloads, which, false])
  })

  it('retries on the fresh version: a save right after a refusal waits for the reload', async () => {
    let reloaded
    const welcome = vi.fn(async ({ version }) =>
      version === 4 ? Promise.reject(Object.assign(new Error('资料已更新，请刷新后重试'), { code: 409 })) : { ...PROFILE, version },
    )
    const { profile } = setup({ welcome })
    const slowReload = () => new Promise((resolve) => (reloaded = resolve)).then(() => (profile.value = { ...profile.value, version: 5 }))
    const slow = useStaffMessages({
      repository: { changeWelcomeMessage: welcome },
      notify: { success: vi.fn(), error: vi.fn() },
      profile,
      setProfile: (value) => (profile.value = value),
      reloadProfile: slowReload,
    })
    slow.edit('welcome')
    const first = slow.save({ mode: 'PERSONAL', message: '新的' })
    await vi.waitFor(() => expect(reloaded).toBeTypeOf('function'))
    // The refusal is in but the reload is not: the retry is held off.
    await slow.save({ mode: 'PERSONAL', message: '新的' })
    expect([welcome.mock.calls.length, slow.saving.value]).toEqual([1, true])
    reloaded()
    await first
    await slow.save({ mode: 'PERSONAL', message: '新的' })
    expect([welcome.mock.calls.map(([request]) => request.version), slow.editing.value]).toEqual([[4, 5], ''])
  })

  it('sends one save at a time and cannot close while saving', async () => {
    let finish
    const welcome = vi.fn(() => new Promise((resolve) => (finish = resolve)))
    const { messages } = setup({ welcome })
    messages.edit('welcome')
    const first = messages.save({ mode: 'PERSONAL', message: '一' })
    await messages.save({ mode: 'PERSONAL', message: '二' })
    messages.close()
    messages.edit('offline')
    expect([welcome.mock.calls.length, messages.editing.value]).toEqual([1, 'welcome'])
    finish({ ...PROFILE, version: 5 })
    await first
    expect(messages.editing.value).toBe('')
  })
})
