/*
 * What the page does with windows: the size and chrome it gives its own window (from
 * current.js, which every window loads at start), the main window's switch between the
 * sign-in size and the workspace size, the lock screen's hiding of the other windows,
 * and the popups it opens by name. Which windows there are is in kinds.js.
 *
 * Window operations never report their failures: a failed resize, focus, hide,
 * show or close leaves the window as it was.
 */
import { LogicalSize, UserAttentionType, createWebviewWindow, getAllWindows, getCurrentWindow, getWindowByLabel } from '../bridge/index.js'
import { isDesktopShellRuntime, runtimePlatform } from '../platform.js'
import { bringWindowToFront } from '../shell.js'
import { StorageKeys, storage } from '../storage.js'
import { applyCurrentWindowProfile, resizeCentred } from './current.js'
import { MAIN_WINDOW_KIND, applyViewToDocument, currentWindowKind, popupDefinition } from './kinds.js'

export { applyCurrentWindowProfile, closeCurrentDesktopPopup, resolveWindowSize } from './current.js'

const ignore = (promise) => Promise.resolve(promise).catch(() => {})

// ---- the signed-in workspace size ----

export const HOME_WINDOW_MIN_WIDTH = 980
export const HOME_WINDOW_MIN_HEIGHT = 680
export const HOME_WINDOW_DEFAULT_WIDTH = 1440
export const HOME_WINDOW_DEFAULT_HEIGHT = 900
export const HOME_WINDOW_WORK_AREA_SHARE = 0.92
export const HOME_WINDOW_SAVE_DELAY_MS = 120

const finiteOrZero = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)
const clamp = (value, min, max) => Math.min(max, Math.max(min, value))

// The stored workspace size ({width, height}) when it is at least the minimum.
export function readPersistedWindowSize(read = (key) => storage.get(key)) {
  const raw = read(StorageKeys.uiMainWindowSizePrefix)
  if (typeof raw !== 'string' || raw.trim() === '') return null
  let parsed
  try {
    parsed = JSON.parse(raw)
  } catch {
    return null
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null
  const width = Math.round(finiteOrZero(parsed.width))
  const height = Math.round(finiteOrZero(parsed.height))
  if (width < HOME_WINDOW_MIN_WIDTH || height < HOME_WINDOW_MIN_HEIGHT) return null
  return { width, height }
}

// 92 % of the monitor's work area in logical pixels, kept within the minimum and
// the default size.
export function defaultHomeWindowSize(monitor) {
  let width = HOME_WINDOW_DEFAULT_WIDTH
  let height = HOME_WINDOW_DEFAULT_HEIGHT
  const scale = Number(monitor?.scaleFactor)
  if (monitor && scale > 0) {
    const area = monitor.workArea?.size ?? monitor.size
    if (area) {
      width = Math.floor((area.width / scale) * HOME_WINDOW_WORK_AREA_SHARE)
      height = Math.floor((area.height / scale) * HOME_WINDOW_WORK_AREA_SHARE)
    }
  }
  return {
    width: clamp(width, HOME_WINDOW_MIN_WIDTH, HOME_WINDOW_DEFAULT_WIDTH),
    height: clamp(height, HOME_WINDOW_MIN_HEIGHT, HOME_WINDOW_DEFAULT_HEIGHT),
  }
}

async function applyHomeWindowSize(win) {
  let target = readPersistedWindowSize()
  if (!target) {
    const monitor = await win.currentMonitor().catch(() => null)
    target = defaultHomeWindowSize(monitor)
  }
  await win.setDecorations(runtimePlatform() !== 'windows')
  await win.setResizable(true)
  await win.setMinSize(new LogicalSize(HOME_WINDOW_MIN_WIDTH, HOME_WINDOW_MIN_HEIGHT))
  await resizeCentred(win, target)
}

// The main window after a view change: the sign-in size for every view but
// "home", the workspace size for "home".
export async function applyMainWindowView(view) {
  applyViewToDocument(view)
  if (!isDesktopShellRuntime() || currentWindowKind() !== MAIN_WINDOW_KIND) return
  if (view !== 'home') return applyCurrentWindowProfile(MAIN_WINDOW_KIND)
  try {
    await applyHomeWindowSize(getCurrentWindow())
  } catch {
    // The window stays as it is.
  }
}

// Installed by the workspace while it is shown: restores the stored size and saves
// the size the user drags the window to, 120 ms after the last resize, never below
// the minimum. Returns the remover.
export function installWorkspaceWindowSizing({ write = (key, value) => storage.set(key, value) } = {}) {
  if (!isDesktopShellRuntime()) return () => {}
  const win = getCurrentWindow()
  let timer = null
  let removed = false
  let unlisten = null

  const stored = readPersistedWindowSize()
  if (stored) {
    ignore(resizeCentred(win, stored))
  }

  const onResized = async ({ payload }) => {
    let scale = 1
    try {
      const value = Number(await win.scaleFactor())
      if (value > 0) scale = value
    } catch {
      // Keep 1.
    }
    const width = Math.round(Number(payload?.width) / scale)
    const height = Math.round(Number(payload?.height) / scale)
    if (timer !== null) clearTimeout(timer)
    timer = null
    if (removed || !(width > 0 && height > 0)) return
    if (width < HOME_WINDOW_MIN_WIDTH || height < HOME_WINDOW_MIN_HEIGHT) return
    timer = setTimeout(() => {
      timer = null
      write(StorageKeys.uiMainWindowSizePrefix, JSON.stringify({ width, height }))
    }, HOME_WINDOW_SAVE_DELAY_MS)
  }

  win
    .onResized(onResized)
    .then((stop) => (removed ? stop() : (unlisten = stop)))
    .catch(() => {})

  return () => {
    removed = true
    if (timer !== null) clearTimeout(timer)
    timer = null
    unlisten?.()
  }
}

// ---- every other window (the lock screen) ----

// Hides every window of the client but this one and resolves to their labels. A window
// that would not hide is listed all the same, so it is shown again with the others; one
// that says it is hidden already (the message popup between hovers) is left out, so
// showing the others again does not reveal it.
export async function hideOtherWindows() {
  if (!isDesktopShellRuntime()) return []
  let windows
  try {
    windows = await getAllWindows()
  } catch {
    return []
  }
  const own = getCurrentWindow().label
  const others = windows.filter((win) => win.label !== own)
  const hidden = await Promise.all(
    others.map((win) =>
      Promise.resolve(win.isVisible()).then(
        (visible) => visible === false,
        () => false,
      ),
    ),
  )
  const shown = others.filter((_, index) => !hidden[index])
  await Promise.all(shown.map((win) => ignore(win.hide())))
  return shown.map((win) => win.label)
}

// Shows the windows of `labels` that still exist; the others closed meanwhile.
export async function showWindows(labels) {
  if (!isDesktopShellRuntime() || !Array.isArray(labels) || labels.length === 0) return
  let windows
  try {
    windows = await getAllWindows()
  } catch {
    return
  }
  const wanted = new Set(labels)
  await Promise.all(windows.filter((win) => wanted.has(win.label)).map((win) => ignore(win.show())))
}

// ---- popups ----

export function resolvePopupBackgroundColor(root = document.documentElement) {
  const style = getComputedStyle(root)
  const read = (name) => style.getPropertyValue(name).trim()
  return read('--theme-surface-bg') || read('--theme-body-bg-color') || '#FFFFFF'
}

// `name`: a popup name of kinds.js ("settings", "about", ...).
export async function openDesktopPopup(name) {
  const definition = popupDefinition(name)
  if (!definition) return
  const platform = runtimePlatform()
  const { opaque, label, title, ...sizes } = definition
  const options = {
    label,
    title,
    closable: true,
    decorations: platform !== 'windows',
    ...sizes,
  }
  if (platform === 'macos') {
    options.titleBarStyle = 'Overlay'
    options.hiddenTitle = true
  }
  if (opaque) {
    options.transparent = false
    options.backgroundColor = resolvePopupBackgroundColor()
  }
  return openOrFocusDesktopPopup(options)
}

const TITLE_BAR_STYLES = new Set(['Visible', 'Transparent', 'Overlay'])

async function findWindow(label) {
  try {
    return await getWindowByLabel(label)
  } catch {
    return null
  }
}

export async function openOrFocusDesktopPopup(options) {
  if (!isDesktopShellRuntime()) return
  const {
    label,
    url,
    width,
    height,
    minWidth = width,
    minHeight = height,
    resizable = true,
    minimizable = true,
    maximizable = true,
    closable = true,
    decorations,
    transparent = false,
    backgroundColor,
    titleBarStyle,
    hiddenTitle,
    title = '',
    parent,
  } = options
  const existing = await findWindow(label)
  if (existing) {
    await ignore(existing.setResizable(resizable))
    await ignore(existing.setSize(new LogicalSize(width, height)))
    await ignore(existing.setMinSize(new LogicalSize(minWidth, minHeight)))
    if (typeof decorations === 'boolean') await ignore(existing.setDecorations(decorations))
    await focusDesktopPopup(existing)
    return
  }
  let created
  try {
    created = await createWebviewWindow(label, {
      title,
      url,
      width,
      height,
      minWidth,
      minHeight,
      resizable,
      minimizable,
      maximizable,
      closable,
      decorations: typeof decorations === 'boolean' ? decorations : true,
      transparent,
      backgroundColor,
      titleBarStyle: TITLE_BAR_STYLES.has(titleBarStyle) ? titleBarStyle.toLowerCase() : undefined,
      hiddenTitle,
      parent,
      center: true,
      visible: true,
      focus: true,
    })
  } catch {
    return
  }
  await ignore(created.setMinSize(new LogicalSize(minWidth, minHeight)))
  await focusDesktopPopup(created)
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

export async function focusDesktopPopup(win) {
  if (!win) return
  if (win.label) {
    try {
      if ((await bringWindowToFront(win.label)) === true) return
    } catch {
      // Fall through to the window's own operations.
    }
  }
  await ignore(win.unminimize())
  await ignore(win.show())
  await ignore(win.setAlwaysOnTop(true))
  await delay(34)
  await ignore(win.setFocus())
  await ignore(win.requestUserAttention(UserAttentionType.Critical))
  await delay(140)
  await ignore(win.setAlwaysOnTop(false))
}
