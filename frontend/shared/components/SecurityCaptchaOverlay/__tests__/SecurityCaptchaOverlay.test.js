import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { toast } from '../../../../app/ui/toast.js'
import { mount, unmountAll } from '../../../../test/mount.js'
import SecurityCaptchaOverlay from '../SecurityCaptchaOverlay.vue'

const captcha = (id, imageBase64 = `img-${id}`) => ({ enabled: true, id, imageBase64 })

const flush = async () => {
  for (let i = 0; i < 3; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0))
    await nextTick()
  }
}

let root
const $ = (testId) => root.querySelector(`[data-testid="${testId}"]`)
const imageSource = () => $('captcha-overlay-image').querySelector('img')?.getAttribute('src') ?? null
const toasts = () => toast.state.items.map((item) => [item.kind, item.message])

async function open(props) {
  const mounted = mount(SecurityCaptchaOverlay, props)
  root = mounted.root
  await flush()
  return mounted
}

async function type(value) {
  const field = $('captcha-overlay-code')
  field.value = value
  field.dispatchEvent(new Event('input'))
  await nextTick()
  return field
}

beforeEach(() => toast.state.items.splice(0))
afterEach(unmountAll)

describe('SecurityCaptchaOverlay', () => {
  it('takes the given captcha first, keeps digits only, and reloads after a refusal', async () => {
    const load = vi.fn(async () => captcha('c2'))
    const submit = vi.fn().mockRejectedValueOnce(new Error('图形验证码错误')).mockResolvedValueOnce(undefined)
    const { events } = await open({ initial: captcha('c1'), load, submit })
    expect(load).not.toHaveBeenCalled()
    expect(imageSource()).toBe('data:image/png;base64,img-c1')
    expect(document.activeElement).toBe($('captcha-overlay-code'))

    expect((await type('12a3456789')).value).toBe('12345678')
    $('captcha-overlay-submit').click()
    await flush()
    expect(submit).toHaveBeenLastCalledWith('c1', '12345678')
    expect(toasts()).toEqual([['error', '图形验证码错误']])
    expect($('captcha-overlay-code').value).toBe('')
    expect(load).toHaveBeenCalledTimes(1)
    expect(imageSource()).toBe('data:image/png;base64,img-c2')
    expect(events).toEqual([])

    await type('55')
    $('captcha-overlay-code').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    await flush()
    expect(submit).toHaveBeenLastCalledWith('c2', '55')
    expect(events).toEqual([['done']])
  })

  it('asks for a code before submitting, and cancels', async () => {
    const submit = vi.fn()
    const { events } = await open({ initial: captcha('c1'), load: vi.fn(), submit })
    $('captcha-overlay-submit').click()
    await flush()
    expect(toasts()).toEqual([['warning', '请输入图形验证码']])
    expect(submit).not.toHaveBeenCalled()
    $('captcha-overlay-cancel').click()
    expect(events).toEqual([['cancel']])
  })

  it.each([
    ['a captcha without an image', async () => captcha('c1', ''), '图形验证码加载失败，请点击重试'],
    ['a captcha without an id', async () => captcha(''), '图形验证码加载失败，请点击重试'],
    ['a failure without a message', async () => Promise.reject(new Error('')), '获取验证码失败'],
  ])('marks %s as failed and retries on a press', async (_, first, message) => {
    const load = vi
      .fn()
      .mockImplementationOnce(first)
      .mockImplementationOnce(async () => captcha('c3'))
    await open({ load, submit: vi.fn() })
    expect(toasts()).toEqual([['error', message]])
    expect($('captcha-overlay-image').textContent.trim()).toBe('加载失败，点击重试')
    expect($('captcha-overlay-submit').disabled).toBe(true)
    $('captcha-overlay-image').click()
    await flush()
    expect(imageSource()).toBe('data:image/png;base64,img-c3')
    expect($('captcha-overlay-submit').disabled).toBe(false)
  })

  it('loads one image at a time', async () => {
    let answer
    const load = vi.fn(() => new Promise((resolve) => (answer = resolve)))
    await open({ load, submit: vi.fn() })
    $('captcha-overlay-refresh').click()
    $('captcha-overlay-image').click()
    expect(load).toHaveBeenCalledTimes(1)
    answer(captcha('c1'))
    await flush()
    expect(imageSource()).toBe('data:image/png;base64,img-c1')
  })
})
