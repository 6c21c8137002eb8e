/*
 * What every window does with itself at start and when it closes: the size and chrome of
 * its kind's profile, and closing a popup. The main window's other sizes and the popups
 * it opens are in index.js, which only the windows that use them load.
 *
 * Window operations never report their failures: a failed resize or close leaves the
 * window as it was.
 */
import { LogicalSize, getCurrentWindow } from '../bridge/index.js'
import { isDesktopShellRuntime, runtimePlatform } from '../platform.js'
import { applyWindowsRoundedCorners } from '../shell.js'
import { MAIN_WINDOW_KIND, currentWindowKind, isPopupKind, windowProfile } from './kinds.js'

export function resolveWindowSize(kind) {
  const profile = windowProfile(kind) ?? windowProfile(MAIN_WINDOW_KIND)
  return { width: profile.width, height: profile.height }
}

const ignore = (promise) => Promise.resolve(promise).catch(() => {})

async function applyChrome(win) {
  const platform = runtimePlatform()
  if (platform === 'windows') {
    await win.setDecorations(false)
    await ignore(win.setShadow(true))
    await ignore(applyWindowsRoundedCorners())
  } else if (platform === 'macos') {
    await win.setDecorations(true)
    await ignore(win.setTitleBarStyle('overlay'))
  }
}

// The window's inner size in logical pixels, or null when it cannot be read.
async function logicalInnerSize(win) {
  try {
    const [size, scale] = await Promise.all([win.innerSize(), win.scaleFactor()])
    const factor = Number(scale) > 0 ? Number(scale) : 1
    return { width: size.width / factor, height: size.height / factor }
  } catch {
    return null
  }
}

// The new size and the centre in one request: the shell applies both in one move, so a
// grown window is never drawn at the smaller one's corner in between.
export const resizeCentred = (win, size) => win.center(new LogicalSize(size.width, size.height))

export async function applyCurrentWindowProfile(kind = currentWindowKind()) {
  const profile = windowProfile(kind)
  if (!isDesktopShellRuntime() || !profile) return
  const win = getCurrentWindow()
  try {
    let centre = isPopupKind(kind)
    if (!centre) {
      const current = await logicalInnerSize(win)
      centre = current !== null && (Math.abs(current.width - profile.width) > 2 || Math.abs(current.height - profile.height) > 2)
    }
    await win.setResizable(profile.resizable)
    await win.setMinSize(new LogicalSize(profile.minWidth, profile.minHeight))
    if (centre) await resizeCentred(win, profile)
    else await win.setSize(new LogicalSize(profile.width, profile.height))
    await applyChrome(win)
  } catch {
    // The window stays as it is.
  }
}

export async function closeCurrentDesktopPopup() {
  await ignore(getCurrentWindow().close())
}
