import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { toast } from '../../../app/ui/toast.js'
import { mount, unmountAll } from '../../../test/mount.js'
import LockScreenOverlay from '../components/LockScreenOverlay.vue'
import { createLockPasswordRecord } from '../lockPassword.js'

let record
beforeAll(async () => {
  record = await createLockPasswordRecord(' 1234 ', { iterations: 1000 })
})

afterEach(() => {
  unmountAll()
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

const $ = (root, id) => root.querySelector(`[data-testid="${id}"]`)
const pressEnter = (target = window) => target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }))

function show(props = {}) {
  const mounted = mount(LockScreenOverlay, { passwordRecord: record, hint: '', displayName: '小七', avatarUrl: '', ...props })
  return { ...mounted, $: (id) => $(mounted.root, id) }
}

async function openPanel(view) {
  view.$('lock-wallpaper').click()
  await vi.waitFor(() => expect(document.activeElement?.id).toBe('lock-password-input'))
  return view.$('lock-password-input')
}

async function type(input, text) {
  input.value = text
  input.dispatchEvent(new Event('input', { bubbles: true }))
  await nextTick()
}

describe('the wallpaper', () => {
  it('shows the 24-hour time and the date with its weekday, refreshed every second, the hint and the pill', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] })
    vi.setSystemTime(new Date(2026, 0, 4, 21, 5, 59))
    const view = show({ hint: ' 生日 ' })
    await nextTick()
    expect([view.$('lock-time').textContent, view.$('lock-date').textContent]).toEqual(['21:05', '01/04 周日'])
    vi.advanceTimersByTime(1000)
    await nextTick()
    expect(view.$('lock-time').textContent).toBe('21:06')
    expect(view.$('lock-hint').textContent.trim()).toBe('生日')
    expect(view.root.querySelector('.lock-pill').textContent).toBe('点击或按回车键解锁')
    expect(view.root.querySelector('.lock-overlay').hasAttribute('data-quillo-drag-region')).toBe(true)
  })

  it('opens the panel on Enter and focuses the password field', async () => {
    const view = show()
    expect(pressEnter()).toBe(false)
    await vi.waitFor(() => expect(document.activeElement?.id).toBe('lock-password-input'))
    expect(view.$('lock-password-input').getAttribute('placeholder')).toBe('请输入锁屏密码')
    expect(view.$('lock-password-input').type).toBe('password')
  })
})

describe('the unlock panel', () => {
  it.each([
    ['a name and no avatar', { displayName: 'quinn' }, 'Q', 'quinn', '请输入锁屏密码进入系统'],
    ['no name, with a hint', { displayName: ' ', hint: '猫的名字' }, 'Z', '奎洛用户', '猫的名字'],
  ])('shows %s', async (_, props, initial, name, hint) => {
    const view = show(props)
    await openPanel(view)
    expect(view.root.querySelector('.lock-avatar').textContent.trim()).toBe(initial)
    expect(view.root.querySelector('.lock-name').textContent).toBe(name)
    expect(view.root.querySelector('.lock-panel-hint').textContent).toBe(hint)
  })

  it('warns on an empty entry, marks a wrong one until the next keystroke, and reveals on the eye', async () => {
    const warned = vi.spyOn(toast, 'warning')
    const failed = vi.spyOn(toast, 'error')
    const view = show()
    const input = await openPanel(view)
    view.$('lock-enter').click()
    await nextTick()
    expect(warned).toHaveBeenCalledWith('请输入锁屏密码')
    expect(view.$('lock-wrong').textContent).toBe('')

    await type(input, '12345')
    pressEnter(input)
    await vi.waitFor(() => expect(view.$('lock-wrong').textContent).toBe('密码错误，请重试'))
    expect(failed).toHaveBeenCalledWith('密码不对')
    expect(view.events).toEqual([])
    await type(input, '1234')
    expect(view.$('lock-wrong').textContent).toBe('')

    view.$('lock-password-reveal').click()
    await nextTick()
    expect(input.type).toBe('text')
  })

  it('unlocks once on Enter in the field, back on the wallpaper with the entry cleared, and ignores submits for 180 ms', async () => {
    const view = show()
    let input = await openPanel(view)
    view.$('lock-password-reveal').click()
    await type(input, '  1234')
    const unlockedAt = Date.now()
    pressEnter(input)
    await vi.waitFor(() => expect(view.events).toEqual([['unlocked']]))
    await vi.waitFor(() => expect(view.$('lock-wallpaper')).not.toBeNull())

    input = await openPanel(view)
    expect([input.value, input.type]).toEqual(['', 'password'])
    await type(input, '1234')
    // The clock is pinned so a slow machine cannot stretch the pause's window.
    const afterUnlock = Date.now()
    const clock = vi.spyOn(Date, 'now').mockReturnValue(unlockedAt + 50)
    try {
      view.$('lock-enter').click()
      await nextTick()
      // A submit taken would be checking the entry now, its buttons disabled.
      expect(view.$('lock-enter').disabled).toBe(false)
      expect(view.events).toHaveLength(1)
      clock.mockReturnValue(afterUnlock + 181)
      view.$('lock-enter').click()
      await vi.waitFor(() => expect(view.events).toHaveLength(2))
    } finally {
      clock.mockRestore()
    }
  })

  it('returns to the wallpaper clearing the entry and the wrong line; signs out on its button', async () => {
    const view = show()
    let input = await openPanel(view)
    await type(input, 'nope')
    view.$('lock-enter').click()
    await vi.waitFor(() => expect(view.$('lock-wrong').textContent).not.toBe(''))
    view.$('lock-back').click()
    await vi.waitFor(() => expect(view.$('lock-wallpaper')).not.toBeNull())
    input = await openPanel(view)
    expect(input.value).toBe('')
    expect(view.$('lock-wrong').textContent).toBe('')
    view.$('lock-logout').click()
    expect(view.events).toEqual([['logout']])
  })

  it('does not sign out on the second click of the double click that opened the panel', async () => {
    const now = vi.spyOn(performance, 'now').mockReturnValue(1000)
    try {
      const view = show()
      await openPanel(view)
      const click = (detail) => view.$('lock-logout').dispatchEvent(new MouseEvent('click', { bubbles: true, detail }))
      click(2)
      click(1)
      expect(view.events).toEqual([])
      now.mockReturnValue(2000)
      click(1)
      expect(view.events).toEqual([['logout']])
    } finally {
      now.mockRestore()
    }
  })

  it('keeps the focus from the page under it, not from the root layers above it', async () => {
    const outside = document.createElement('button')
    const layers = document.createElement('div')
    layers.setAttribute('data-root-overlays', '')
    const mask = document.createElement('button')
    layers.append(mask)
    document.body.prepend(outside, layers)
    const view = show()
    await openPanel(view)
    outside.focus()
    expect(document.activeElement?.id).toBe('lock-password-input')
    mask.focus()
    expect(document.activeElement).toBe(mask)
    // Enter on the layer above is that layer's.
    expect(pressEnter(mask)).toBe(true)
    expect(view.events).toEqual([])
  })
})
