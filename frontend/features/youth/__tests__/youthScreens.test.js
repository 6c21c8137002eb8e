// The youth-mode screens as the user meets them, over a fake repository: the PIN field,
// the password setup, the page in forced mode, the prompts, and the lock with its unlock
// and its reset code's resend wait.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import MinorLockOverlay from '../components/MinorLockOverlay.vue'
import MinorModeDialog from '../components/MinorModeDialog.vue'
import MinorModeHost from '../components/MinorModeHost.vue'
import MinorPasswordSetupDialog from '../components/MinorPasswordSetupDialog.vue'
import MinorPinInput from '../components/MinorPinInput.vue'
import MinorPromptDialog from '../components/MinorPromptDialog.vue'
import { DEFAULT_YOUTH_STATUS } from '../../../session/youthMode/youthRepository.js'
import { youthModeService } from '../../../session/youthMode/youthModeService.js'

const repository = vi.hoisted(() => ({}))
vi.mock('../../../session/youthMode/youthRepository.js', async (importOriginal) => ({ ...(await importOriginal()), youthRepository: repository }))
vi.mock('../../../shared/components/LottieIcon/LottieIcon.vue', () => ({ default: { props: ['path', 'size'], render: () => null } }))

const status = (values = {}) => ({ ...DEFAULT_YOUTH_STATUS, ...values })
const $ = (id) => document.querySelector(`[data-testid="${id}"]`)
const flush = async () => {
  for (let i = 0; i < 6; i++) await nextTick()
  await new Promise((resolve) => setTimeout(resolve))
}
async function type(value, input = $('minor-pin-input')) {
  input.value = value
  input.dispatchEvent(new Event('input'))
  await flush()
}
const boxes = () => [...document.querySelectorAll('.pin-box')].map((box) => box.textContent)

beforeEach(() => {
  let current = status()
  Object.assign(repository, {
    status: vi.fn(async () => current),
    enable: vi.fn(async () => (current = status({ enabled: true, passwordSet: true }))),
    disable: vi.fn(async () => (current = status())),
    unlock: vi.fn(async () => current),
    heartbeat: vi.fn(async () => current),
    sendResetSmsCode: vi.fn(async () => {}),
    requestReset: vi.fn(async () => current),
    set: (next) => (current = next),
  })
})
afterEach(() => {
  unmountAll()
  youthModeService.reset()
  vi.useRealTimers()
})

describe('MinorPinInput', () => {
  it('keeps digits only, submits at the last one and clears afterwards whatever the result', async () => {
    const submit = vi.fn().mockRejectedValueOnce(new Error('wrong')).mockResolvedValueOnce()
    mount(MinorPinInput, { length: 4, submit, obscure: false })
    await type('12a3')
    expect([boxes(), submit.mock.calls.length]).toEqual([['1', '2', '3', ''], 0])
    await type('1234')
    expect([submit.mock.calls, boxes(), $('minor-pin-input').value]).toEqual([[['1234']], ['', '', '', ''], ''])
    expect(document.activeElement).toBe($('minor-pin-input'))
    await type('98765')
    expect(submit.mock.calls.at(-1)).toEqual(['9876'])
  })

  it('ignores input while the submission runs and hides digits when obscured', async () => {
    let finish
    const submit = vi.fn(() => new Promise((resolve) => (finish = resolve)))
    mount(MinorPinInput, { length: 4, submit })
    await type('12')
    expect(boxes()).toEqual(['•', '•', '', ''])
    await type('1234')
    await type('5')
    expect(submit).toHaveBeenCalledTimes(1)
    finish()
    await flush()
    expect(boxes()).toEqual(['', '', '', ''])
  })
})

describe('password setup', () => {
  it('starts over on a different confirmation, and switches youth mode on when both match', async () => {
    const { events } = mount(MinorPasswordSetupDialog)
    await type('2468')
    expect($('minor-password-setup-heading').textContent).toBe('请再次输入监护密码')
    await type('2469')
    expect([$('minor-password-setup-heading').textContent, $('minor-pin-message').textContent]).toEqual(['设置 4 位监护密码', '两次输入不一致，请重新设置'])
    await type('1357')
    await type('1357')
    expect([repository.enable.mock.calls, events, youthModeService.restricted.value]).toEqual([[['1357', '1357']], [['done']], true])
  })
})

describe('youth-mode page and prompts', () => {
  it('shows no main button in forced mode, and the disable button once a password is set otherwise', async () => {
    repository.set(status({ enabled: true, forced: true }))
    mount(MinorModeDialog)
    await flush()
    expect([$('minor-mode-hero').textContent, $('minor-mode-main')]).toEqual(['青少年模式已开启', null])
    unmountAll()

    repository.set(status({ enabled: true, passwordSet: true, usedSeconds: 754 }))
    mount(MinorModeDialog)
    await flush()
    expect($('minor-mode-main').textContent.trim()).toBe('关闭青少年模式')
    expect(document.querySelector('.page-hero-line').textContent).toBe('今日已使用 12 分钟，可用 40 分钟')
  })

  it.each([
    ['forced, no password', 'forced', { forced: true }, ['稍后设置', '去设置监护密码'], true],
    ['forced, password set', 'forced', { forced: true, passwordSet: true }, ['我知道了', '查看青少年模式'], false],
    ['daily', 'daily', {}, ['我知道了', '开启青少年模式'], false],
  ])('prompt %s', async (_, kind, values, labels, footer) => {
    const { events } = mount(MinorPromptDialog, { kind, status: status({ enabled: kind === 'forced', ...values }) })
    expect([$('minor-prompt-no').textContent, $('minor-prompt-yes').textContent]).toEqual(labels)
    expect(document.body.textContent.includes('请让监护人设置 4 位监护密码')).toBe(footer)
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    expect(events).toEqual([
      ['resolve', true],
      ['resolve', false],
    ])
  })
})

describe('the lock', () => {
  it('covers the workspace while locked and lifts with the guardian password', async () => {
    repository.set(status({ enabled: true, passwordSet: true, lockReason: 'dailyLimit', dailyMinutes: 40 }))
    repository.unlock.mockImplementation(async (password) => {
      if (password !== '2468') throw new Error('监护密码错误')
      return status({ enabled: true, passwordSet: true })
    })
    mount(MinorModeHost)
    await flush()
    expect([$('minor-lock-title').textContent, document.querySelector('.lock-text').textContent]).toEqual([
      '今日使用时长已达上限',
      '青少年模式每天可使用 40 分钟，明天再来吧',
    ])
    await type('1111')
    expect($('minor-pin-message').textContent).toBe('监护密码错误')
    await type('2468')
    expect($('minor-lock-overlay')).toBeNull()
  })

  it('takes the whole window: the workspace beside it is inert and keeps no focus until the lock lifts', async () => {
    const workspace = document.createElement('section')
    const composer = document.createElement('div')
    composer.contentEditable = 'true'
    workspace.append(composer)
    const layers = document.createElement('div')
    layers.setAttribute('data-root-overlays', '')
    document.body.append(workspace, layers)
    composer.focus()
    repository.set(status({ enabled: true, passwordSet: true, lockReason: 'dailyLimit', dailyMinutes: 40 }))
    const host = mount(MinorModeHost)
    layers.append(host.root)
    await flush()
    expect(workspace.inert).toBe(true)
    expect($('minor-lock-overlay').contains(document.activeElement)).toBe(true)
    composer.focus()
    expect(document.activeElement).not.toBe(composer)

    repository.set(status({ enabled: true, passwordSet: true }))
    await type('2468')
    expect([$('minor-lock-overlay'), workspace.inert]).toEqual([null, false])
    workspace.remove()
    layers.remove()
  })

  it('offers no unlock without a password, and no resend during the 60-second wait', async () => {
    repository.set(status({ enabled: true, lockReason: 'curfew' }))
    await youthModeService.load()
    mount(MinorLockOverlay)
    await flush()
    expect([$('minor-lock-title').textContent, $('minor-lock-no-password').textContent]).toEqual(['现在是休息时间', '尚未设置监护密码，暂时无法解锁'])
    unmountAll()

    vi.useFakeTimers()
    repository.set(status({ enabled: true, passwordSet: true, lockReason: 'curfew' }))
    await youthModeService.load()
    mount(MinorLockOverlay)
    await nextTick()
    $('minor-lock-forgot').click()
    await nextTick()
    $('minor-lock-send').click()
    await vi.advanceTimersByTimeAsync(0)
    expect([$('minor-lock-send').disabled, $('minor-lock-send').textContent, $('minor-pin-message').textContent]).toEqual([
      true,
      '60s 后可重新发送',
      '验证码已发送至账号绑定手机号',
    ])
    $('minor-lock-send').click()
    await vi.advanceTimersByTimeAsync(59_000)
    expect([$('minor-lock-send').textContent, repository.sendResetSmsCode.mock.calls.length]).toEqual(['1s 后可重新发送', 1])
    await vi.advanceTimersByTimeAsync(1_000)
    expect([$('minor-lock-send').disabled, $('minor-lock-send').textContent]).toEqual([false, '发送验证码'])
  })
})
