/*
 * Where the page runs: inside the desktop shell or in a plain browser, and for
 * which platform's client.
 */
import { isDesktopShell } from './bridge/index.js'

// The shell serves the page from its own scheme; the end-to-end harness serves it
// from this host so that Chromium treats it as a secure context.
const SHELL_SCHEMES = new Set(['app:', 'asset:'])
const SHELL_HOST = 'app.localhost'

export function isDesktopShellRuntime() {
  if (isDesktopShell()) return true
  if (typeof location === 'undefined') return false
  const host = String(location.hostname || '').toLowerCase()
  return SHELL_SCHEMES.has(location.protocol) || host === SHELL_HOST || host.endsWith('.' + SHELL_HOST)
}

function platformText() {
  if (typeof navigator === 'undefined') return ''
  const parts = [navigator.userAgentData?.platform, navigator.platform, navigator.userAgent]
  return parts
    .filter((part) => typeof part === 'string' && part !== '')
    .join(' ')
    .toLowerCase()
}

// "win" is tested first, so a text naming both systems is Windows. This shell
// carries the Windows client on other hosts too (Linux in development and CI), so
// inside it anything that is not macOS counts as Windows.
export function detectRuntimePlatform() {
  if (!isDesktopShellRuntime()) return 'web'
  const text = platformText()
  if (text.includes('win')) return 'windows'
  if (text.includes('mac')) return 'macos'
  return 'windows'
}

let detected = null

// Detected once per page, at module load of the entry.
export function runtimePlatform() {
  if (detected === null) detected = detectRuntimePlatform()
  return detected
}

export const isWindowsPlatform = () => runtimePlatform() === 'windows'
export const isMacPlatform = () => runtimePlatform() === 'macos'

/*
 * What the main window and its views do differently per platform, read from this one
 * table: the main window's close behaviour set on the sign-in view and after a sign-in,
 * the sign-in window's blocking layer while an agreement or forgot-password window is
 * open (element id, layer name of shared/styles/layers.js, tint), and whether the
 * settings show the system's or browser's notification permission.
 */
const PLATFORM_RULES = Object.freeze({
  windows: Object.freeze({
    signInCloseBehavior: null,
    signedInCloseBehavior: null,
    loginBlocker: Object.freeze({ id: 'zq-windows-login-child-overlay', layer: 'blocker', tint: 'rgba(15, 23, 42, 0.08)' }),
    notificationPermissionPanel: false,
  }),
  macos: Object.freeze({
    signInCloseBehavior: 'exit',
    signedInCloseBehavior: 'hide',
    loginBlocker: Object.freeze({ id: 'zq-policy-modal-overlay', layer: 'policyBlocker', tint: null }),
    notificationPermissionPanel: true,
  }),
  web: Object.freeze({
    signInCloseBehavior: null,
    signedInCloseBehavior: null,
    loginBlocker: null,
    notificationPermissionPanel: true,
  }),
})

export const platformRules = (platform = runtimePlatform()) => PLATFORM_RULES[platform] ?? PLATFORM_RULES.windows
