/*
 * The opener's link rule, in every page of the shell: a primary-button click,
 * without Meta or Alt, on the first `a` of the event's path that has an href and
 * either targets "_blank" or is clicked with Ctrl or Shift held, and whose URL is
 * http:, https:, mailto: or tel:, is cancelled in the page and handed to the
 * system's default handler. Every other click keeps its ordinary effect, and so
 * does a click a page handler has already taken (default prevented).
 */

// The schemes the page hands to the system; openExternal.js keeps to them as well.
export const OPENED_SCHEMES = Object.freeze(new Set(['http:', 'https:', 'mailto:', 'tel:']))

function firstAnchor(event) {
  const path = typeof event.composedPath === 'function' ? event.composedPath() : []
  for (const node of path) {
    if (node && typeof node.tagName === 'string' && node.tagName.toLowerCase() === 'a') return node
  }
  return null
}

// The URL to hand over, or null when the click stays with the page.
export function externalLinkOf(event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null
  const anchor = firstAnchor(event)
  if (!anchor || !anchor.hasAttribute('href')) return null
  if (anchor.getAttribute('target') !== '_blank' && !event.ctrlKey && !event.shiftKey) return null
  let url
  try {
    url = new URL(anchor.getAttribute('href'), anchor.ownerDocument?.baseURI ?? undefined)
  } catch {
    return null
  }
  return OPENED_SCHEMES.has(url.protocol) ? url.href : null
}

// Installs the rule on `target` (a window); `open(url)` hands a URL to the system.
// Returns the remover.
export function installLinkOpener(target, open) {
  const onClick = (event) => {
    const url = externalLinkOf(event)
    if (!url) return
    event.preventDefault()
    Promise.resolve()
      .then(() => open(url))
      .catch((err) => console.error(err))
  }
  target.addEventListener('click', onClick)
  return () => target.removeEventListener('click', onClick)
}
