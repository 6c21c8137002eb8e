import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell } from '../../../test/fakeShell.js'

async function loadBridge() {
  vi.resetModules()
  const bridge = await import('../index.js')
  await settle()
  return bridge
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

const deliver = (msg) => window.__QUILLO_IPC__.deliver(msg)
const event = (name, payload) => ({ kind: 'event', event: name, payload })

async function rejection(promise) {
  try {
    await promise
  } catch (reason) {
    return reason
  }
  throw new Error('expected a rejection')
}

afterEach(() => {
  delete window.__QUILLO_IPC__
  delete globalThis.__bridgeStartup
  vi.restoreAllMocks()
})

describe('invoke', () => {
  it('posts {cmd, args} with args defaulting to an empty object', async () => {
    const { requests: posted } = installFakeShell()
    const { invoke } = await loadBridge()
    await invoke('plugin:app|version')
    await invoke('plugin:x|y', { n: 1, s: '文字' })
    expect(posted).toEqual([
      { cmd: 'plugin:app|version', args: {} },
      { cmd: 'plugin:x|y', args: { n: 1, s: '文字' } },
    ])
  })

  it.each([
    ['a string value', { ok: true, value: '1.2.3' }, '1.2.3'],
    ['an object value', { ok: true, value: { a: [1, 2] } }, { a: [1, 2] }],
    ['a null value', { ok: true, value: null }, null],
    ['a false value', { ok: true, value: false }, false],
  ])('resolves with %s', async (_, envelope, expected) => {
    installFakeShell({ reply: () => envelope })
    const { invoke } = await loadBridge()
    await expect(invoke('c')).resolves.toEqual(expected)
  })

  it.each([
    ['the error text unchanged', { ok: false, error: '窗口 "x" 不存在' }, '窗口 "x" 不存在'],
    ['an empty error text', { ok: false, error: '' }, ''],
  ])('rejects with %s as a plain string', async (_, envelope, expected) => {
    installFakeShell({ reply: () => envelope })
    const { invoke } = await loadBridge()
    const reason = await rejection(invoke('c'))
    expect(typeof reason).toBe('string')
    expect(reason).toBe(expected)
  })

  it.each([
    ['text that is not JSON', 'not json'],
    ['an envelope without ok', { value: 1 }],
    ['a JSON null', 'null'],
  ])('rejects with a string naming the command on %s', async (_, answer) => {
    installFakeShell({ reply: () => answer })
    const { invoke } = await loadBridge()
    const reason = await rejection(invoke('plugin:app|version'))
    expect(typeof reason).toBe('string')
    expect(reason).toContain('plugin:app|version')
  })

  it.each([
    ['an Error', () => Promise.reject(new Error('pipe closed')), 'Error: pipe closed'],
    ['a string', () => Promise.reject('gone'), 'gone'],
    [
      'a synchronous throw',
      () => {
        throw new Error('boom')
      },
      'Error: boom',
    ],
  ])('turns a transport failure from %s into String(reason)', async (_, post, expected) => {
    const { host } = installFakeShell()
    host.post = post
    const { invoke } = await loadBridge()
    await expect(rejection(invoke('c'))).resolves.toBe(expected)
  })
})

describe('without a host', () => {
  it('loads, reports no shell and rejects calls with a string', async () => {
    const { isDesktopShell, invoke, getCurrentWindow, listen } = await loadBridge()
    expect(isDesktopShell()).toBe(false)
    expect(typeof (await rejection(invoke('plugin:app|version')))).toBe('string')
    expect(getCurrentWindow().label).toBeNull()
    await expect(listen('x', () => {})).resolves.toBeTypeOf('function')
  })

  it('reports a shell once a host with post is present', async () => {
    installFakeShell()
    const { isDesktopShell } = await loadBridge()
    expect(isDesktopShell()).toBe(true)
  })
})

describe('host queue', () => {
  it('replays queued messages in order, before later ones, to listeners registered at startup', async () => {
    const received = []
    installFakeShell({
      queue: [event('boot', 1), { kind: 'channel', id: 1, message: 'c1' }, event('boot', 2)],
    })
    globalThis.__bridgeStartup = ({ listen, Channel }) => {
      listen('boot', (e) => received.push(e.payload))
      new Channel((m) => received.push(m))
      // Arrives while the entry still runs: must not overtake the queue.
      window.__QUILLO_IPC__.deliver(event('boot', 3))
    }
    vi.resetModules()
    await import('./fixtures/startup.js')
    await settle()
    expect(received).toEqual([1, 'c1', 2, 3])
    expect(window.__QUILLO_IPC__.queue).toEqual([])

    deliver(event('boot', 4))
    expect(received).toEqual([1, 'c1', 2, 3, 4])
  })

  it('creates the queue when the host left none and still dispatches', async () => {
    const { host } = installFakeShell()
    delete host.queue
    const { listen } = await loadBridge()
    const seen = []
    await listen('e', (e) => seen.push(e.payload))
    deliver(event('e', 'x'))
    expect(seen).toEqual(['x'])
  })
})

describe('Channel', () => {
  it('has unique increasing positive ids and serialises to its marker inside args', async () => {
    const { requests: posted } = installFakeShell()
    const { Channel, invoke } = await loadBridge()
    const a = new Channel()
    const b = new Channel()
    expect(a.id).toBeGreaterThan(0)
    expect(Number.isInteger(a.id)).toBe(true)
    expect(b.id).toBeGreaterThan(a.id)
    expect(a.toJSON()).toBe(`__CHANNEL__:${a.id}`)

    await invoke('plugin:x|watch', { onEvent: b, nested: { list: [a] } })
    expect(posted[0].args).toEqual({
      onEvent: `__CHANNEL__:${b.id}`,
      nested: { list: [`__CHANNEL__:${a.id}`] },
    })
  })

  it('routes messages by id in arrival order and drops unknown ids', async () => {
    installFakeShell()
    const { Channel } = await loadBridge()
    const gotA = []
    const gotB = []
    const a = new Channel((m) => gotA.push(m))
    const b = new Channel()
    expect(b.onmessage).toBeNull()
    b.onmessage = (m) => gotB.push(m)
    expect(b.onmessage).toBeTypeOf('function')

    const msg = (id, message) => ({ kind: 'channel', id, message })
    deliver(msg(a.id, 1))
    deliver(msg(b.id, { x: 'y' }))
    deliver(msg(a.id, 2))
    expect(() => deliver(msg(9999, 'lost'))).not.toThrow()
    deliver(msg(a.id, 3))
    expect(gotA).toEqual([1, 2, 3])
    expect(gotB).toEqual([{ x: 'y' }])
  })
})

describe('listen', () => {
  it('calls every handler of the event with {event, payload} and no others', async () => {
    installFakeShell()
    const { listen } = await loadBridge()
    const calls = []
    await listen('a', (e) => calls.push(['h1', e]))
    await listen('a', (e) => calls.push(['h2', e]))
    await listen('b', (e) => calls.push(['hb', e]))
    deliver(event('a', { n: 1 }))
    deliver({ kind: 'event', event: 'a' })
    expect(calls).toEqual([
      ['h1', { event: 'a', payload: { n: 1 } }],
      ['h2', { event: 'a', payload: { n: 1 } }],
      ['h1', { event: 'a', payload: null }],
      ['h2', { event: 'a', payload: null }],
    ])
  })

  it('unlisten removes only its own registration, even of the same function', async () => {
    installFakeShell()
    const { listen } = await loadBridge()
    const calls = []
    const h = (e) => calls.push(e.payload)
    const other = vi.fn()
    const un1 = await listen('a', h)
    await listen('a', h)
    await listen('a', other)
    un1()
    un1()
    deliver(event('a', 1))
    expect(calls).toEqual([1])
    expect(other).toHaveBeenCalledTimes(1)
  })

  it('once fires a single time and its unlisten is harmless afterwards', async () => {
    installFakeShell()
    const { once } = await loadBridge()
    const h = vi.fn()
    const unlisten = await once('a', h)
    deliver(event('a', 1))
    deliver(event('a', 2))
    expect(h).toHaveBeenCalledTimes(1)
    expect(h).toHaveBeenCalledWith({ event: 'a', payload: 1 })
    expect(() => unlisten()).not.toThrow()
  })

  it('keeps dispatching when a handler throws or unlistens another mid-dispatch', async () => {
    installFakeShell()
    const { listen } = await loadBridge()
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const seen = []
    let unlistenLast
    await listen('a', () => {
      throw new Error('handler fault')
    })
    await listen('a', () => {
      seen.push('second')
      unlistenLast()
    })
    unlistenLast = await listen('a', () => seen.push('last'))
    expect(() => deliver(event('a', null))).not.toThrow()
    expect(seen).toEqual(['second'])
    expect(error).toHaveBeenCalled()
  })

  it('ignores malformed host messages', async () => {
    installFakeShell()
    const { listen } = await loadBridge()
    const h = vi.fn()
    await listen('a', h)
    for (const bad of [null, 42, 'not json', {}, { kind: 'event' }, { kind: 'other', event: 'a' }]) {
      expect(() => deliver(bad)).not.toThrow()
    }
    deliver(JSON.stringify(event('a', 'as text')))
    expect(h.mock.calls).toEqual([[{ event: 'a', payload: 'as text' }]])
  })
})

describe('emit', () => {
  it.each([
    ['emit', (b) => b.emit('saved', { id: 7 }), 'plugin:event|emit', { event: 'saved', payload: { id: 7 } }],
    ['emit without payload', (b) => b.emit('ping'), 'plugin:event|emit', { event: 'ping', payload: null }],
    ['emitTo', (b) => b.emitTo('settings', 'theme', 'dark'), 'plugin:event|emit_to', { target: 'settings', event: 'theme', payload: 'dark' }],
  ])('%s sends the expected request', async (_, call, cmd, args) => {
    const { requests: posted } = installFakeShell()
    const bridge = await loadBridge()
    await call(bridge)
    expect(posted).toEqual([{ cmd, args }])
  })
})

describe('getCurrentWindow', () => {
  it.each([
    ['show', [], 'show'],
    ['hide', [], 'hide'],
    ['close', [], 'close'],
    ['minimize', [], 'minimize'],
    ['unminimize', [], 'unminimize'],
    ['maximize', [], 'maximize'],
    ['unmaximize', [], 'unmaximize'],
    ['toggleMaximize', [], 'toggle_maximize'],
    ['setFocus', [], 'set_focus'],
    ['center', [], 'center', null],
    ['center', [{ type: 'Logical', width: 1440, height: 900 }], 'center', { width: 1440, height: 900 }],
    ['startDragging', [], 'start_dragging'],
    ['isVisible', [], 'is_visible'],
    ['isMinimized', [], 'is_minimized'],
    ['isMaximized', [], 'is_maximized'],
    ['isFocused', [], 'is_focused'],
    ['innerSize', [], 'inner_size'],
    ['outerSize', [], 'outer_size'],
    ['scaleFactor', [], 'scale_factor'],
    ['setSize', [{ type: 'Logical', width: 320, height: 530 }], 'set_size', { width: 320, height: 530 }],
    ['setMinSize', [{ width: 300, height: 400 }], 'set_min_size', { width: 300, height: 400 }],
    ['setMaxSize', [{ width: 800, height: 900 }], 'set_max_size', { width: 800, height: 900 }],
    ['setResizable', [false], 'set_resizable', false],
    ['setDecorations', [true], 'set_decorations', true],
    ['setShadow', [false], 'set_shadow', false],
    ['setAlwaysOnTop', [true], 'set_always_on_top', true],
    ['setTitle', ['奎洛'], 'set_title', '奎洛'],
    ['requestUserAttention', ['critical'], 'request_user_attention', 'critical'],
    ['requestUserAttention', [], 'request_user_attention', null],
  ])('%s(%j) invokes plugin:window|%s', async (method, params, op, ...value) => {
    const { requests: posted } = installFakeShell({ label: 'main', reply: () => ({ ok: true, value: 'answer' }) })
    const { getCurrentWindow } = await loadBridge()
    const win = getCurrentWindow()
    await expect(win[method](...params)).resolves.toBe('answer')
    const args = value.length ? { label: 'main', value: value[0] } : { label: 'main' }
    expect(posted).toEqual([{ cmd: `plugin:window|${op}`, args }])
  })

  it('takes its label from the host and passes shell errors through', async () => {
    installFakeShell({ label: 'settings', reply: () => ({ ok: false, error: 'no such window' }) })
    const { getCurrentWindow } = await loadBridge()
    expect(getCurrentWindow().label).toBe('settings')
    await expect(rejection(getCurrentWindow().show())).resolves.toBe('no such window')
  })

  it('LogicalSize goes to the shell as plain width and height', async () => {
    const { requests: posted } = installFakeShell()
    const { getCurrentWindow, LogicalSize } = await loadBridge()
    const size = new LogicalSize(320, 530)
    expect(size).toEqual({ type: 'Logical', width: 320, height: 530 })
    await getCurrentWindow().setSize(size)
    expect(posted[0].args.value).toEqual({ width: 320, height: 530 })
  })

  it.each([
    ['onCloseRequested', 'window:close-requested', {}],
    ['onResized', 'window:resized', { width: 320, height: 530 }],
    ['onFocusChanged', 'window:focus-changed', { focused: true }],
  ])('%s sees %s for this window only, until unlistened', async (method, name, extra) => {
    installFakeShell({ label: 'main' })
    const { getCurrentWindow } = await loadBridge()
    const h = vi.fn()
    const unlisten = await getCurrentWindow()[method](h)
    deliver(event(name, { label: 'other', ...extra }))
    deliver(event(name, { ...extra }))
    deliver(event(name, { label: 'main', ...extra }))
    expect(h.mock.calls).toEqual([[{ event: name, payload: { label: 'main', ...extra } }]])
    unlisten()
    deliver(event(name, { label: 'main', ...extra }))
    expect(h).toHaveBeenCalledTimes(1)
  })
})

describe('what the shell learns of listeners', () => {
  it('registers each listen and unlisten with the shell, with the window it concerns', async () => {
    const { requests: posted } = installFakeShell()
    const { listen, once } = await loadBridge()
    const un = await listen('zq:ui-settings-updated', () => {})
    await once('zq:x', () => {}, { target: 'modal-settings' })
    const requests = posted
    expect(requests[0]).toEqual({ cmd: 'plugin:event|listen', args: { event: 'zq:ui-settings-updated', target: null, handler: expect.any(Number) } })
    expect(requests[1]).toEqual({ cmd: 'plugin:event|listen', args: { event: 'zq:x', target: 'modal-settings', handler: expect.any(Number) } })
    expect(requests[1].args.handler).not.toBe(requests[0].args.handler)
    un()
    un()
    deliver(event('zq:x', 1))
    await settle()
    const unlistens = posted.filter((r) => r.cmd === 'plugin:event|unlisten')
    expect(unlistens).toEqual([
      { cmd: 'plugin:event|unlisten', args: { event: 'zq:ui-settings-updated', eventId: requests[0].args.handler } },
      { cmd: 'plugin:event|unlisten', args: { event: 'zq:x', eventId: requests[1].args.handler } },
    ])
  })

  it('keeps a listener when the shell refuses the registration', async () => {
    installFakeShell({ reply: () => ({ ok: false, error: 'Command plugin:event|listen not allowed by ACL' }) })
    const { listen } = await loadBridge()
    const h = vi.fn()
    await listen('zq:x', h)
    deliver(event('zq:x', 1))
    expect(h).toHaveBeenCalledTimes(1)
  })
})

describe('onCloseRequested', () => {
  const request = (label) => event('window:close-requested', { label })

  it('closes the window after the handler unless it prevented that', async () => {
    const { requests: posted } = installFakeShell({ label: 'modal-settings' })
    const { getCurrentWindow } = await loadBridge()
    let prevent = true
    const seen = []
    await getCurrentWindow().onCloseRequested(async (e) => {
      seen.push(e.payload.label)
      await settle()
      if (prevent) e.preventDefault()
    })
    expect(posted.at(-1)).toEqual({
      cmd: 'plugin:event|listen',
      args: { event: 'window:close-requested', target: 'modal-settings', handler: expect.any(Number) },
    })
    const destroys = () => posted.filter((r) => r.cmd === 'plugin:window|destroy').map((r) => r.args)

    deliver(request('modal-settings'))
    await settle()
    await settle()
    expect(destroys()).toEqual([])

    prevent = false
    deliver(request('main'))
    deliver(request('modal-settings'))
    await settle()
    await settle()
    expect(seen).toEqual(['modal-settings', 'modal-settings'])
    expect(destroys()).toEqual([{ label: 'modal-settings' }])
  })
})
