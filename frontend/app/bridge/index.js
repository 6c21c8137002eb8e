/*
 * The page's only link to the desktop shell.
 *
 * Host contract (implemented by the shell and by the test harness):
 *
 *   Before any page script runs, the host defines
 *     window.__QUILLO_IPC__ = { label, post(text) -> Promise<string>, deliver(msg), queue: [] }
 *   - label: this window's label.
 *   - post(JSON.stringify({ cmd, args })) resolves to the JSON text
 *       {"ok":true,"value":<json>}  or  {"ok":false,"error":"<text>"}.
 *     invoke() resolves with value, or rejects with the error text itself (a plain
 *     string). A rejected post() is a transport failure: invoke rejects with String(reason).
 *   - Host -> page: the host calls deliver(msg) with an object
 *       {"kind":"event","event":"<name>","payload":<json>}
 *       {"kind":"channel","id":<number>,"message":<json>}
 *     Until this module loads, the host's own deliver appends to queue. On load this
 *     module installs its dispatcher and replays queue in order in the next task, after
 *     the entry module has run, so listeners registered during startup still get them.
 *   - A Channel in args serialises as "__CHANNEL__:<id>"; the host answers on it with
 *     channel messages carrying that id. Messages for unknown ids are dropped.
 *   - Window events ("window:close-requested", "window:resized",
 *     "window:focus-changed") carry payload.label naming the window they concern.
 *     The shell sends them only to pages that registered with plugin:event|listen,
 *     which listen() does for every event; a close request that some page listens
 *     for leaves the window open until that page closes it (destroy()).
 */
import { installDragRegions } from './dragRegion.js'
import { installLinkOpener } from './links.js'

const CHANNEL_PREFIX = '__CHANNEL__:'
const NO_HOST = 'desktop shell not available'

function host() {
  return typeof window === 'undefined' ? undefined : window.__QUILLO_IPC__
}

export function isDesktopShell() {
  const h = host()
  return h != null && typeof h.post === 'function'
}

export function invoke(cmd, args = {}) {
  if (!isDesktopShell()) return Promise.reject(NO_HOST)
  const h = host()
  return new Promise((resolve) => resolve(h.post(JSON.stringify({ cmd, args })))).then(
    (text) => {
      let envelope
      try {
        envelope = JSON.parse(text)
      } catch {
        throw `malformed reply to ${cmd}: ${String(text)}`
      }
      if (envelope && envelope.ok === true) return envelope.value
      if (envelope && envelope.ok === false) {
        throw typeof envelope.error === 'string' ? envelope.error : String(envelope.error)
      }
      throw `malformed reply to ${cmd}: ${String(text)}`
    },
    (reason) => {
      throw String(reason)
    },
  )
}

// Handler errors are logged, not thrown: the caller is the host's script evaluation,
// and one faulty handler must not starve the others.
function safeCall(fn, arg) {
  try {
    fn(arg)
  } catch (err) {
    console.error(err)
  }
}

// ---- channels ----

const channels = new Map()
let nextChannelId = 1

export class Channel {
  #id
  #onmessage = null

  constructor(onmessage) {
    this.#id = nextChannelId++
    if (onmessage) this.onmessage = onmessage
    channels.set(this.#id, this)
  }

  get id() {
    return this.#id
  }

  get onmessage() {
    return this.#onmessage
  }

  set onmessage(fn) {
    this.#onmessage = typeof fn === 'function' ? fn : null
  }

  toJSON() {
    return CHANNEL_PREFIX + this.#id
  }
}

// ---- events ----

// event name -> array of registrations; an object per registration so the same
// function registered twice is removed one registration at a time.
const listeners = new Map()
let nextHandlerId = 1

// The shell learns of every registration so that window events reach this page
// and a close request waits for it. Failures leave the local registration alone:
// events sent to every window still arrive.
function tellShell(cmd, args) {
  if (!isDesktopShell()) return Promise.resolve()
  return invoke(cmd, args).catch(() => {})
}

function register(event, handler, once, target) {
  if (typeof handler !== 'function') throw new TypeError('handler must be a function')
  const entry = { handler, once, id: nextHandlerId++ }
  let list = listeners.get(event)
  if (!list) listeners.set(event, (list = []))
  list.push(entry)
  const registered = tellShell('plugin:event|listen', { event, target: target ?? null, handler: entry.id })
  const unlisten = () => {
    const current = listeners.get(event)
    if (!current) return
    const i = current.indexOf(entry)
    if (i === -1) return
    current.splice(i, 1)
    if (current.length === 0) listeners.delete(event)
    tellShell('plugin:event|unlisten', { event, eventId: entry.id })
  }
  entry.unlisten = unlisten
  return registered.then(() => unlisten)
}

export async function listen(event, handler, { target } = {}) {
  return register(event, handler, false, target)
}

export async function once(event, handler, { target } = {}) {
  return register(event, handler, true, target)
}

export function emit(event, payload) {
  return invoke('plugin:event|emit', { event, payload: payload === undefined ? null : payload })
}

export function emitTo(target, event, payload) {
  return invoke('plugin:event|emit_to', {
    target,
    event,
    payload: payload === undefined ? null : payload,
  })
}

// ---- dispatch ----

function dispatch(msg) {
  if (typeof msg === 'string') {
    try {
      msg = JSON.parse(msg)
    } catch {
      return
    }
  }
  if (!msg || typeof msg !== 'object') return
  if (msg.kind === 'event' && typeof msg.event === 'string') {
    const list = listeners.get(msg.event)
    if (!list) return
    const payload = msg.payload === undefined ? null : msg.payload
    // Snapshot: handlers may (un)register while we iterate.
    for (const entry of list.slice()) {
      if (!list.includes(entry)) continue
      if (entry.once) entry.unlisten()
      safeCall(entry.handler, { event: msg.event, payload })
    }
    if (list.length === 0 && listeners.get(msg.event) === list) listeners.delete(msg.event)
  } else if (msg.kind === 'channel') {
    const channel = channels.get(msg.id)
    if (channel && channel.onmessage) safeCall(channel.onmessage, msg.message)
  }
}

function install() {
  const h = host()
  if (!h) return
  if (!Array.isArray(h.queue)) h.queue = []
  const queue = h.queue
  let replayed = false
  // Until the replay runs, new messages join the queue so arrival order holds.
  h.deliver = (msg) => {
    if (replayed) dispatch(msg)
    else queue.push(msg)
  }
  // A task, not a microtask: module graphs may evaluate across microtasks, and the
  // entry's listeners must be in place first.
  setTimeout(() => {
    while (queue.length > 0) dispatch(queue.shift())
    replayed = true
  }, 0)
}

install()
if (isDesktopShell()) {
  installLinkOpener(window, (url) => invoke('plugin:opener|open_url', { url }))
  installDragRegions(window, {
    startDragging: () => invoke('plugin:window|start_dragging', { label: host().label }),
    toggleMaximize: () => invoke('plugin:window|internal_toggle_maximize', { label: host().label }),
  })
}

// ---- windows ----

export class LogicalSize {
  constructor(width, height) {
    this.type = 'Logical'
    this.width = width
    this.height = height
  }
}

export class PhysicalSize {
  constructor(width, height) {
    this.type = 'Physical'
    this.width = width
    this.height = height
  }
}

export class LogicalPosition {
  constructor(x, y) {
    this.type = 'Logical'
    this.x = x
    this.y = y
  }
}

export class PhysicalPosition {
  constructor(x, y) {
    this.type = 'Physical'
    this.x = x
    this.y = y
  }
}

export const UserAttentionType = Object.freeze({ Critical: 'critical', Informational: 'informational' })

// Logical values go as plain numbers; physical ones say so. null removes a limit.
const sizeValue = (size) => {
  if (size == null) return null
  const value = { width: size.width, height: size.height }
  return size.type === 'Physical' ? { type: 'Physical', ...value } : value
}
const positionValue = (position) => {
  const value = { x: position.x, y: position.y }
  return position.type === 'Physical' ? { type: 'Physical', ...value } : value
}
const plainValue = (v) => (v === undefined ? null : v)

// method name -> how its argument becomes "value"; null: the method takes no argument.
const WINDOW_METHODS = {
  show: null,
  hide: null,
  close: null,
  destroy: null,
  minimize: null,
  unminimize: null,
  maximize: null,
  unmaximize: null,
  toggleMaximize: null,
  setFocus: null,
  // With a size: resized and centred on it in one request.
  center: sizeValue,
  startDragging: null,
  isVisible: null,
  isMinimized: null,
  isMaximized: null,
  isFocused: null,
  isResizable: null,
  isDecorated: null,
  isAlwaysOnTop: null,
  isEnabled: null,
  isClosable: null,
  isMinimizable: null,
  isMaximizable: null,
  isFullscreen: null,
  innerSize: null,
  outerSize: null,
  innerPosition: null,
  outerPosition: null,
  scaleFactor: null,
  currentMonitor: null,
  title: null,
  theme: null,
  setSize: sizeValue,
  setMinSize: sizeValue,
  setMaxSize: sizeValue,
  setPosition: positionValue,
  setResizable: plainValue,
  setDecorations: plainValue,
  setShadow: plainValue,
  setAlwaysOnTop: plainValue,
  setEnabled: plainValue,
  setTitle: plainValue,
  setTitleBarStyle: plainValue,
  requestUserAttention: plainValue,
}

const snakeCase = (name) => name.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase())

// Passed to onCloseRequested handlers: the window closes after the handler unless
// it calls preventDefault().
class CloseRequestedEvent {
  #prevented = false

  constructor({ event, payload }) {
    this.event = event
    this.payload = payload
  }

  preventDefault() {
    this.#prevented = true
  }

  isPreventDefault() {
    return this.#prevented
  }
}

class AppWindow {
  constructor(label) {
    this.label = label
  }

  #onWindowEvent(event, handler) {
    return listen(
      event,
      (e) => {
        if (e.payload && e.payload.label === this.label) handler(e)
      },
      { target: this.label },
    )
  }

  // While a handler is registered, a close request (the title bar, close()) only
  // reaches it; the window closes afterwards unless the handler prevented that.
  onCloseRequested(handler) {
    return this.#onWindowEvent('window:close-requested', async (e) => {
      const request = new CloseRequestedEvent(e)
      await handler(request)
      if (!request.isPreventDefault()) await this.destroy()
    })
  }

  onResized(handler) {
    return this.#onWindowEvent('window:resized', handler)
  }

  onFocusChanged(handler) {
    return this.#onWindowEvent('window:focus-changed', handler)
  }
}

for (const [method, toValue] of Object.entries(WINDOW_METHODS)) {
  const cmd = 'plugin:window|' + snakeCase(method)
  AppWindow.prototype[method] = toValue
    ? async function (arg) {
        return invoke(cmd, { label: this.label, value: toValue(arg) })
      }
    : async function () {
        return invoke(cmd, { label: this.label })
      }
}

let currentWindow = null

export function getCurrentWindow() {
  if (!currentWindow) currentWindow = new AppWindow(host()?.label ?? null)
  return currentWindow
}

export async function getAllWindows() {
  const labels = await invoke('plugin:window|get_all_windows')
  return labels.map((label) => (label === getCurrentWindow().label ? getCurrentWindow() : new AppWindow(label)))
}

export async function getWindowByLabel(label) {
  const windows = await getAllWindows()
  return windows.find((w) => w.label === label) ?? null
}

// Creates a window with a web view under `label`; `options.url` is a path of the app
// ("/?settingsPopup=1") or an http(s) address. Resolves once the window exists.
export async function createWebviewWindow(label, options = {}) {
  await invoke('plugin:webview|create_webview_window', { options: { ...options, label } })
  return new AppWindow(label)
}

// Monitors and the pointer, in physical pixels.
export const primaryMonitor = () => invoke('plugin:window|primary_monitor')
export const availableMonitors = () => invoke('plugin:window|available_monitors')
export const monitorFromPoint = (x, y) => invoke('plugin:window|monitor_from_point', { x, y })
export const cursorPosition = () => invoke('plugin:window|cursor_position')
