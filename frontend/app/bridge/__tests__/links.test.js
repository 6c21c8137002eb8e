import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { externalLinkOf, installLinkOpener } from '../links.js'

function anchor({ href, target } = {}) {
  const a = document.createElement('a')
  if (href !== undefined) a.setAttribute('href', href)
  if (target) a.setAttribute('target', target)
  a.append(document.createElement('span'))
  document.body.append(a)
  return a
}

function click(element, init = {}) {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init })
  element.dispatchEvent(event)
  return event
}

let opened
let remove
let prevented

// Runs after the rule: notes what it decided, then keeps the test page from
// following the link.
function stopNavigation(event) {
  prevented.push(event.defaultPrevented)
  event.preventDefault()
}

beforeEach(() => {
  // The test page follows no link: a missed cancel shows in `prevented`, not as a request.
  const navigation = window.happyDOM.settings.navigation
  navigation.disableMainFrameNavigation = true
  navigation.disableChildPageNavigation = true
  navigation.disableChildFrameNavigation = true
  opened = []
  prevented = []
  remove = installLinkOpener(window, (url) => opened.push(url))
  window.addEventListener('click', stopNavigation)
})

afterEach(() => {
  remove()
  window.removeEventListener('click', stopNavigation)
  document.body.replaceChildren()
  document.head.querySelectorAll('base').forEach((b) => b.remove())
})

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('the opener link rule', () => {
  it.each([
    ['target _blank https', { href: 'https://example.invalid/a', target: '_blank' }, {}, 'https://example.invalid/a'],
    ['target _blank http', { href: 'http://example.invalid/', target: '_blank' }, {}, 'http://example.invalid/'],
    ['mailto with Ctrl', { href: 'mailto:a@example.invalid' }, { ctrlKey: true }, 'mailto:a@example.invalid'],
    ['tel with Shift', { href: 'tel:+8613800000000' }, { shiftKey: true }, 'tel:+8613800000000'],
    ['_self without keys', { href: 'https://example.invalid/', target: '_self' }, {}, null],
    ['_blank with Meta', { href: 'https://example.invalid/', target: '_blank' }, { metaKey: true }, null],
    ['_blank with Alt', { href: 'https://example.invalid/', target: '_blank' }, { altKey: true }, null],
    ['_blank with the middle button', { href: 'https://example.invalid/', target: '_blank' }, { button: 1 }, null],
    ['_blank file:', { href: 'file:///etc/passwd', target: '_blank' }, {}, null],
    ['_blank javascript:', { href: 'javascript:alert(1)', target: '_blank' }, {}, null],
    ['no href', { target: '_blank' }, {}, null],
  ])('%s', async (_, attrs, keys, expected) => {
    const a = anchor(attrs)
    click(a.firstChild, keys)
    await settle()
    expect(opened).toEqual(expected ? [expected] : [])
    expect(prevented).toEqual([expected !== null])
  })

  it.each([
    ['app page', 'app://localhost/index.html', null],
    ['remote page', 'https://api.example.invalid/h5/', 'https://api.example.invalid/h5/page/user_agreement'],
  ])('resolves a relative link against the %s', async (_, base, expected) => {
    const element = document.createElement('base')
    element.setAttribute('href', base)
    document.head.append(element)
    click(anchor({ href: 'page/user_agreement', target: '_blank' }))
    await settle()
    expect(opened).toEqual(expected ? [expected] : [])
  })

  it('takes only the first anchor on the path', async () => {
    const outer = anchor({ href: 'https://example.invalid/outer', target: '_blank' })
    const inner = document.createElement('a')
    inner.append(document.createElement('b'))
    outer.append(inner)
    click(inner.firstChild)
    await settle()
    expect(opened).toEqual([])
  })

  it('leaves a click that a page handler already took', async () => {
    const a = anchor({ href: 'https://example.invalid/', target: '_blank' })
    a.addEventListener('click', (e) => e.preventDefault())
    click(a)
    await settle()
    expect(opened).toEqual([])
    expect(externalLinkOf({ defaultPrevented: true, button: 0, composedPath: () => [a] })).toBeNull()
  })

  it('reports a failing hand-over without breaking the page', async () => {
    remove()
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    remove = installLinkOpener(window, () => Promise.reject('Not allowed to open url x'))
    window.removeEventListener('click', stopNavigation)
    window.addEventListener('click', stopNavigation)
    click(anchor({ href: 'https://example.invalid/', target: '_blank' }))
    await settle()
    expect(error).toHaveBeenCalledWith('Not allowed to open url x')
    error.mockRestore()
  })
})
