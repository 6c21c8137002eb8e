import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../test/mount.js'
import DesktopWindowControls from '../DesktopWindowControls.vue'
import { installFileDropGuard, installInputModality, installStrayCaretGuard } from '../pageGuards.js'
import { splashProgressForHint } from '../ui/splashProgress.js'
import ToastHost from '../ui/ToastHost.vue'
import { toast } from '../ui/toast.js'
import StartupSplash from '../ui/StartupSplash.vue'

const play = vi.hoisted(() => vi.fn())
const loadAnimation = vi.hoisted(() => vi.fn(() => ({ destroy() {}, play })))
vi.mock('lottie-web/build/player/lottie_light.js', () => ({ default: { loadAnimation } }))

let cleanup = []

afterEach(() => {
  unmountAll()
  cleanup.splice(0).forEach((fn) => fn())
  document.body.innerHTML = ''
})

describe('splash progress', () => {
  it.each([
    ['正在探测可用线路...', 0.34],
    ['正在加载基础配置...', 0.68],
    ['正在加载登录配置...', 0.82],
    ['当前会话已失效，正在返回登录页...', 0.94],
    ['登录状态已过期', 0.94],
    ['正在验证登录状态...', 0.16],
    ['', 0.16],
  ])('"%s" fills %s', (hint, fraction) => {
    expect(splashProgressForHint(hint)).toBe(fraction)
  })
})

describe('StartupSplash', () => {
  it.each([
    [false, true],
    [true, false],
  ])('with reduced motion %s the animation plays: %s', async (reduced, plays) => {
    loadAnimation.mockClear()
    play.mockClear()
    vi.stubGlobal('matchMedia', (query) => ({ matches: reduced && query === '(prefers-reduced-motion: reduce)' }))
    vi.stubGlobal('fetch', async () => ({ ok: true, json: async () => ({ layers: [] }) }))
    cleanup.push(() => vi.unstubAllGlobals())
    mount(StartupSplash, { hint: '正在加载基础配置...' })
    await vi.waitFor(() => expect(loadAnimation).toHaveBeenCalledTimes(1))
    expect(loadAnimation.mock.calls[0][0]).toMatchObject({ loop: plays })
    // What follows the load is microtasks only: a task later it has all run.
    await new Promise((resolve) => setTimeout(resolve))
    expect(play).toHaveBeenCalledTimes(plays ? 1 : 0)
  })
})

describe('DesktopWindowControls', () => {
  it.each([
    ['full', ['最小化', '最大化或还原', '关闭'], ['minimize', 'toggle-maximize', 'close']],
    ['close-only', ['关闭'], ['close']],
  ])('%s shows its buttons and emits their events', async (variant, titles, events) => {
    const { root, events: emitted } = mount(DesktopWindowControls, { variant })
    const strip = root.querySelector('.desktop-window-controls')
    expect(strip.classList.contains(variant)).toBe(true)
    const buttons = [...strip.querySelectorAll('button')]
    expect(buttons.map((b) => b.title)).toEqual(titles)
    buttons.forEach((b) => b.click())
    expect(emitted.map(([name]) => name)).toEqual(events)
  })
})

describe('ToastHost', () => {
  it('renders the stack with its placement and kinds, and says each toast once, an error at once', async () => {
    vi.useFakeTimers()
    const { root } = mount(ToastHost)
    toast.success('保存成功', { placement: 'top-center' })
    toast.error('保存失败')
    toast.error('保存失败')
    await nextTick()
    const host = root.querySelector('.toast-host')
    expect(host.className).toContain('top-center')
    const kinds = ['success', 'error', 'warning', 'info']
    expect([...host.querySelectorAll('.toast-item')].map((item) => [kinds.filter((kind) => item.classList.contains(kind)), item.textContent.trim()])).toEqual([
      [['success'], '保存成功'],
      [['error'], '保存失败'],
    ])
    const lines = (testid) => [...root.querySelector(`[data-testid="${testid}"]`).children].map((line) => line.textContent)
    expect(root.querySelector('[data-testid="live-assertive"]').getAttribute('aria-live')).toBe('assertive')
    // A repeated error shows once but is said again: the user pressed again.
    expect([lines('live-polite').slice(-1), lines('live-assertive').slice(-2)]).toEqual([['保存成功'], ['保存失败', '保存失败']])
    vi.advanceTimersByTime(2000)
    vi.useRealTimers()
  })
})

describe('page guards', () => {
  const drag = (type, types, target = document.body) => {
    const event = new Event(type, { bubbles: true, cancelable: true })
    event.dataTransfer = { types, dropEffect: 'copy' }
    target.dispatchEvent(event)
    return event
  }

  it('refuses files dragged or dropped where no component takes them', () => {
    cleanup.push(installFileDropGuard(window))
    const over = drag('dragover', ['Files'])
    expect([over.defaultPrevented, over.dataTransfer.dropEffect]).toEqual([true, 'none'])
    expect(drag('drop', ['Files']).defaultPrevented).toBe(true)
    const text = drag('dragover', ['text/plain'])
    expect([text.defaultPrevented, text.dataTransfer.dropEffect]).toEqual([false, 'copy'])
  })

  it('leaves a drag to the drop zone that handled it', () => {
    cleanup.push(installFileDropGuard(window))
    const zone = document.createElement('div')
    document.body.append(zone)
    zone.addEventListener('dragover', (e) => {
      e.preventDefault()
      e.dataTransfer.dropEffect = 'copy'
    })
    expect(drag('dragover', ['Files'], zone).dataTransfer.dropEffect).toBe('copy')
  })

  // What a press leaves: only a caret outside any field goes.
  it.each([
    ['a caret in plain text', 'text', 'caret', 0],
    ['a caret in an editable field', 'editable', 'caret', 1],
    ['text the user selected', 'text', 'range', 1],
  ])('at the end of a press drops %s: %s', (_, where, kind, ranges) => {
    cleanup.push(installStrayCaretGuard(document))
    const host = document.createElement('div')
    host.innerHTML = where === 'editable' ? '<div contenteditable="true">草稿</div>' : '<p>一段文字</p>'
    document.body.append(host)
    cleanup.push(() => host.remove())
    const textNode = host.firstElementChild.firstChild
    if (where === 'editable') host.firstElementChild.focus()
    const selection = document.getSelection()
    if (kind === 'range') selection.setBaseAndExtent(textNode, 0, textNode, 2)
    else selection.collapse(textNode, 1)
    document.dispatchEvent(new Event('pointerup'))
    expect(selection.rangeCount).toBe(ranges)
    selection.removeAllRanges()
  })

  it('switches the input modality on navigation keys and pointer presses', () => {
    cleanup.push(installInputModality(document))
    const modality = () => document.documentElement.getAttribute('data-input-modality')
    expect(modality()).toBe('pointer')
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }))
    expect(modality()).toBe('pointer')
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab' }))
    expect(modality()).toBe('keyboard')
    document.dispatchEvent(new Event('pointerdown'))
    expect(modality()).toBe('pointer')
  })
})
