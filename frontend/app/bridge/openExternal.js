/*
 * Opening an address in the system's browser. Addresses often come from the server
 * (agreement pages, download and contact links), so only http, https, mailto and tel
 * are opened, checked before the opener and before the fallback alike.
 */
import { isDesktopShell } from './index.js'
import { OPENED_SCHEMES } from './links.js'
import { openUrl } from './plugins.js'

const defaultOpenWindow = (url) => window.open(url, '_blank', 'noopener,noreferrer')

// Inside the shell through the opener; when that fails, or outside the shell, in a new
// browser window with neither opener nor referrer. Resolves whether it was handed on;
// an empty address opens nothing, one of another scheme is refused with a warning.
export async function openExternalUrl(address, { openWithShell = openUrl, openWindow = defaultOpenWindow } = {}) {
  const text = String(address ?? '').trim()
  if (text === '') return false
  let url
  try {
    url = new URL(text)
  } catch {
    console.warn('quillo: not an absolute address, nothing opened')
    return false
  }
  if (!OPENED_SCHEMES.has(url.protocol)) {
    console.warn(`quillo: addresses of the scheme "${url.protocol}" are not opened`)
    return false
  }
  if (isDesktopShell()) {
    try {
      await openWithShell(url.href)
      return true
    } catch {
      // the browser window below
    }
  }
  try {
    openWindow(url.href)
    return true
  } catch {
    return false
  }
}

const WEB_SCHEMES = new Set(['http:', 'https:'])

// Web pages only: for addresses inside server HTML and update addresses, where a mailto:
// or tel: link has no business. Resolves like openExternalUrl.
export async function openWebUrl(address, options) {
  let url
  try {
    url = new URL(String(address ?? '').trim())
  } catch {
    return false
  }
  if (!WEB_SCHEMES.has(url.protocol)) return false
  return openExternalUrl(url.href, options)
}
