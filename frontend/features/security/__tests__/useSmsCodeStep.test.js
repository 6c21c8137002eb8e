// @vitest-environment node
// The one SMS code button of the security dialogs.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { useSmsCodeStep } from '../composables/useSmsCodeStep.js'

let scope
afterEach(() => scope?.stop())

function step({ send = vi.fn(async () => undefined), refusal } = {}) {
  const notify = { success: vi.fn(), warning: vi.fn(), error: vi.fn() }
  scope = effectScope()
  const code = scope.run(() => useSmsCodeStep({ send, notify, sentText: '已发送', failedText: '发送失败', refusal }))
  return { code, send, notify }
}

describe('SMS code step', () => {
  it('sends once, then holds the button for the countdown', async () => {
    const { code, send, notify } = step()
    await code.request()
    await code.request()
    expect(send).toHaveBeenCalledTimes(1)
    expect(code.seconds.value).toBe(60)
    expect(notify.success).toHaveBeenCalledWith('已发送')
  })

  it.each([
    ['a refusal stops it before sending', { refusal: () => '请输入正确的新手机号' }, { warning: '请输入正确的新手机号', sent: false, seconds: 0 }],
    ['a failure shows the fallback and leaves the button free', { send: vi.fn(async () => Promise.reject(new Error(''))) }, { error: '发送失败', seconds: 0 }],
    ['a code waiting for the captcha starts no countdown', { send: vi.fn(async () => false) }, { seconds: 0 }],
  ])('%s', async (_, options, expected) => {
    const { code, send, notify } = step(options)
    await code.request()
    expect(code.seconds.value).toBe(expected.seconds)
    expect(notify.success).not.toHaveBeenCalled()
    if (expected.warning) expect(notify.warning).toHaveBeenCalledWith(expected.warning)
    if (expected.error) expect(notify.error).toHaveBeenCalledWith(expected.error)
    if (expected.sent === false) expect(send).not.toHaveBeenCalled()
    expect(code.sending.value).toBe(false)
  })
})
