// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../test/mount.js'
import SafeHtml from '../SafeHtml.vue'
import { sanitizeHtml } from '../sanitizeHtml.js'

afterEach(unmountAll)

describe('sanitizeHtml', () => {
  it.each([
    ['a script element', '<p>a</p><script>window.pwned = 1</script>', '<p>a</p>'],
    ['event handlers', '<img src="https://x.example/a.png" onerror="window.pwned = 1"><b onclick="x()">b</b>', '<img src="https://x.example/a.png"><b>b</b>'],
    ['javascript: links', '<a href="javascript:alert(1)">x</a><a href=" JaVaScRiPt:alert(1)">y</a>', '<a>x</a><a>y</a>'],
    ['data: and relative links', '<a href="data:text/html,hi">x</a><a href="/local">y</a>', '<a>x</a><a>y</a>'],
    ['frames, forms and styles', '<iframe src="https://x.example"></iframe><form><input></form><style>*{}</style><p style="position:fixed">p</p>', '<p>p</p>'],
    ['svg with a script', '<svg><script>x()</script><a href="javascript:x()"><text>t</text></a></svg>', ''],
    ['blank input', '   ', ''],
  ])('strips %s', (_, input, expected) => {
    expect(sanitizeHtml(input)).toBe(expected)
  })

  it('keeps ordinary markup and sends web, mail and phone links to the browser', () => {
    expect(sanitizeHtml('<h2>条款</h2><ul><li>一</li></ul>')).toBe('<h2>条款</h2><ul><li>一</li></ul>')
    for (const href of ['https://x.example/a', 'mailto:a@x.example', 'tel:10086']) {
      expect(sanitizeHtml(`<a href="${href}" target="_self">x</a>`)).toBe(`<a href="${href}" target="_blank" rel="noopener noreferrer">x</a>`)
    }
  })
})

describe('sanitizeHtml on a DOM that cannot sanitise', () => {
  it('shows the markup as text instead of trusting the sanitiser', () => {
    const purifier = { sanitize: (html) => html, addHook: () => {} }
    const markup = '<img src=x onerror="window.pwned = 1">'
    expect(sanitizeHtml(markup, { purifier })).toBe('&lt;img src=x onerror="window.pwned = 1"&gt;')
  })
})

describe('SafeHtml', () => {
  it('renders sanitised markup and follows its property', async () => {
    const { root, state } = mount(SafeHtml, { html: '<p onclick="x()">一</p><script>window.pwned = 1</script>' })
    expect(root.querySelector('.safe-html').innerHTML).toBe('<p>一</p>')
    state.html = '<a href="javascript:x()">二</a>'
    await nextTick()
    expect(root.querySelector('.safe-html').innerHTML).toBe('<a>二</a>')
    expect(window.pwned).toBeUndefined()
  })
})
