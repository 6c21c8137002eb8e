import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell, settle } from '../../../test/fakeShell.js'
import { scaled } from '../../../../tests/waiting.mjs'

const STATE_KEY = 'desktop_attention_popup_state'
const at = (hours, minutes) => new Date(2026, 11, 14, hours, minutes).getTime()

// Views on the page, as their unmount.
const mounted = []

function unmountAll() {
  for (const { unmount, root } of mounted.splice(0)) {
    unmount()
    root.remove()
  }
}

// The popup page in its own window, with the bridge loaded afresh so the shell's events reach it.
async function openPopup(stored) {
  vi.resetModules()
  if (stored === undefined) localStorage.removeItem(STATE_KEY)
  else localStorage.setItem(STATE_KEY, typeof stored === 'string' ? stored : JSON.stringify(stored))
  const shell = installFakeShell({ label: 'message-attention-popup' })
  const { mount } = await import('../components/NotifyPopupView.js')
  const root = document.createElement('div')
  document.body.append(root)
  mounted.push({ unmount: mount(root, { view: 'notify-popup' }), root })
  for (let i = 0; i < 4; i++) await settle()
  const toMain = (event) => shell.of('plugin:event|emit_to').filter((r) => r.args.target === 'main' && r.args.event === event)
  const deliver = async (event, payload) => {
    shell.host.deliver({ kind: 'event', event, payload })
    await settle()
  }
  return { shell, root, toMain, deliver, $: (id) => root.querySelector(`[data-testid="${id}"]`) }
}

const rowTexts = (root) =>
  [...root.querySelectorAll('.notify-popup-row')].map((row) => ({
    letter: row.querySelector('.notify-popup-letter')?.textContent ?? null,
    avatar: row.querySelector('img.notify-popup-avatar')?.getAttribute('src') ?? null,
    title: row.querySelector('.notify-popup-name').textContent,
    time: row.querySelector('.notify-popup-time').textContent,
    body: row.querySelector('.notify-popup-body').textContent,
    emoji: [...row.querySelectorAll('.notify-popup-emoji')].map((img) => [img.getAttribute('src'), img.getAttribute('alt')]),
    unread: row.querySelector('.notify-popup-badge').textContent,
  }))

afterEach(() => {
  unmountAll()
  removeFakeShell()
  localStorage.removeItem(STATE_KEY)
})

// Each case loads the page's modules afresh, which can take seconds on a loaded machine.
describe('the notify popup page', { timeout: scaled(30_000) }, () => {
  it('shows the stored state, then each state the main window sends, with peer texts as text', async () => {
    const stored = {
      items: [
        { conversationId: 'C2C_a', title: 'alice', body: '早[e:smile]安', avatar: '', unread: 120, timestamp: at(9, 5) },
        { conversationId: 'C2C_b', title: '', body: '', avatar: 'https://cdn.test/b.png', unread: 1, timestamp: 0 },
        { title: 'dropped: no conversation' },
      ],
      totalCount: 121,
      updatedAt: 1,
    }
    const { root, $, deliver, toMain, shell } = await openPopup(stored)
    expect($('notify-popup').querySelector('.notify-popup-title').textContent).toBe('奎洛')
    expect($('notify-popup-subtitle').textContent).toBe('121 条新消息')
    expect(rowTexts(root)).toEqual([
      { letter: 'A', avatar: null, title: 'alice', time: '09:05', body: '早安', emoji: [['/emoji_default/72-72/smile.png', '[表情]']], unread: '99+' },
      { letter: null, avatar: 'https://cdn.test/b.png', title: '新消息', time: '', body: '你收到一条新消息', emoji: [], unread: '1' },
    ])
    // Listening before it says it is ready.
    const order = shell.commands().filter((cmd) => ['plugin:event|listen', 'plugin:event|emit_to'].includes(cmd))
    expect(order[0]).toBe('plugin:event|listen')
    expect(toMain('zq:notify-popup-ready')).toHaveLength(1)
    expect(shell.commands()).toContain('apply_windows_rounded_corners')

    await deliver('zq:notify-popup-state', {
      items: [{ conversationId: 'g1', title: '<b>群</b>', body: '<img src=x onerror=alert(1)>', unread: 2, timestamp: 1 }],
      totalCount: 2,
      updatedAt: 9,
    })
    expect(rowTexts(root).map((row) => [row.letter, row.title, row.body])).toEqual([['<', '<b>群</b>', '<img src=x onerror=alert(1)>']])
    expect(root.querySelector('b')).toBeNull()

    await deliver('zq:notify-popup-state', { items: 'nonsense', totalCount: -1 })
    expect($('notify-popup-empty').textContent).toContain('当前没有待处理的新提醒')
    expect($('notify-popup-subtitle').textContent).toBe('暂无新消息')
  })

  it('starts empty from an unreadable stored copy', async () => {
    const { $ } = await openPopup('{broken')
    expect($('notify-popup-list')).toBeNull()
    expect($('notify-popup-empty')).not.toBeNull()
  })

  it('reports the pointer and turns rows and buttons into requests to the main window, hiding itself', async () => {
    const stored = {
      items: [
        { conversationId: 'platform', title: '奎洛通知', targetType: 'platform-notice', targetValue: 'provider-hall', unread: 1, timestamp: 1 },
        { conversationId: 'C2C_a', title: 'a', unread: 1, timestamp: 0 },
      ],
      totalCount: 2,
      updatedAt: 1,
    }
    const { $, toMain, shell } = await openPopup(stored)
    const hides = () => shell.of('plugin:window|hide').filter((r) => r.args.label === 'message-attention-popup').length
    $('notify-popup').dispatchEvent(new Event('mouseenter'))
    $('notify-popup').dispatchEvent(new Event('mouseleave'))
    await settle()
    expect(toMain('zq:notify-popup-hover').map((r) => r.args.payload)).toEqual([{ hovered: true }, { hovered: false }])

    $('notify-popup-row-platform').click()
    $('notify-popup-row-C2C_a').click()
    await settle()
    await settle()
    expect(toMain('zq:open-notify-conversation').map((r) => r.args.payload)).toEqual([
      { conversationId: 'platform', targetType: 'platform-notice', targetValue: 'provider-hall' },
      { conversationId: 'C2C_a', targetType: 'conversation', targetValue: 'C2C_a' },
    ])
    expect(shell.of('bring_window_to_front').map((r) => r.args)).toEqual([{ label: 'main' }, { label: 'main' }])
    expect(hides()).toBe(2)

    $('notify-popup-open-main').click()
    await settle()
    await settle()
    expect(shell.of('bring_window_to_front')).toHaveLength(3)
    expect(hides()).toBe(3)

    $('notify-popup-dismiss-all').click()
    await settle()
    await settle()
    expect(toMain('zq:dismiss-notify-popup')).toHaveLength(1)
    expect($('notify-popup-empty')).not.toBeNull()
    expect(hides()).toBe(4)
  })

  it('shows the letter for an avatar that fails to load, and keeps the elements of a row whose item stays, with its focus', async () => {
    const item = (id, unread) => ({ conversationId: id, title: id, avatar: `https://cdn.test/${id}.png`, unread, timestamp: 0 })
    const { root, $, deliver } = await openPopup({ items: [item('a', 1), item('b', 1)], totalCount: 2, updatedAt: 1 })
    $('notify-popup-row-a').querySelector('img').dispatchEvent(new Event('error'))
    const kept = $('notify-popup-row-b')
    const keptAvatar = kept.querySelector('img')
    kept.focus()
    await deliver('zq:notify-popup-state', { items: [item('a', 3), item('b', 1), item('c', 1)], totalCount: 5, updatedAt: 2 })
    expect(rowTexts(root).map((row) => [row.letter, row.avatar, row.unread])).toEqual([
      ['A', null, '3'],
      [null, 'https://cdn.test/b.png', '1'],
      [null, 'https://cdn.test/c.png', '1'],
    ])
    // The same elements, not equal ones.
    expect($('notify-popup-row-b')).toBe(kept)
    expect(kept.querySelector('img')).toBe(keptAvatar)
    expect(document.activeElement).toBe(kept)
    await deliver('zq:notify-popup-state', { items: [item('c', 2)], totalCount: 2, updatedAt: 3 })
    expect(rowTexts(root).map((row) => row.title)).toEqual(['c'])
  })

  it('stops listening when the page leaves', async () => {
    const { shell } = await openPopup()
    unmountAll()
    await settle()
    expect(shell.of('plugin:event|unlisten').map((r) => r.args.event)).toEqual(['zq:notify-popup-state'])
  })
})
