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
