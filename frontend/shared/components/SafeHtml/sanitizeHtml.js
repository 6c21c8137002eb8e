// Server HTML (agreement pages, change logs) made safe to show: no scripts, frames,
// forms, styles or event handlers, and only http, https, mailto and tel links, which
// open in the system browser. The one sanitiser of the page; SafeHtml.vue shows its result.
import createDOMPurify from 'dompurify'

const LINK_PATTERN = /^(?:https?:|mailto:|tel:)/i

const checked = new WeakMap()

// A DOM the library cannot work with can leave markup in place (some test DOMs do), so
// a purifier is trusted only once it has cleaned a probe; otherwise HTML shows as text.
const PROBE = '<img src="x" onerror="1"><script>1</script><a href="javascript:1">a</a>'
function works(purifier) {
  if (!checked.has(purifier)) {
    const out = String(purifier.sanitize(PROBE, OPTIONS))
    checked.set(purifier, !/onerror|<script|javascript:/i.test(out))
  }
  return checked.get(purifier)
}

const escapeText = (source) => source.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')

let shared = null

function instance() {
  if (shared) return shared
  // A private instance, so that these hooks touch no other use of the library.
  const purifier = createDOMPurify(window)
  purifier.addHook('afterSanitizeAttributes', (node) => {
    if (node.tagName === 'A') {
      const href = node.getAttribute('href')
      if (href !== null && !LINK_PATTERN.test(href.trim())) node.removeAttribute('href')
      // target="_blank" lets the page's link rule hand the address to the system browser.
      if (node.hasAttribute('href')) {
        node.setAttribute('target', '_blank')
        node.setAttribute('rel', 'noopener noreferrer')
      }
    }
  })
  shared = purifier
  return shared
}

const OPTIONS = Object.freeze({
  USE_PROFILES: { html: true },
  FORBID_TAGS: ['style', 'form', 'input', 'button', 'textarea', 'select', 'iframe', 'frame', 'object', 'embed', 'link', 'meta', 'base'],
  FORBID_ATTR: ['style', 'srcset', 'action', 'formaction'],
  ADD_ATTR: ['target'],
})

export function sanitizeHtml(html, { purifier = instance() } = {}) {
  const source = html === null || html === undefined ? '' : String(html)
  if (source.trim() === '') return ''
  if (purifier.isSupported === false || !works(purifier)) return escapeText(source)
  return String(purifier.sanitize(source, OPTIONS))
}
