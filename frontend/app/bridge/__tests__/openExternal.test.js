import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../../test/fakeShell.js'
import { openExternalUrl, openWebUrl } from '../openExternal.js'

let openWithShell
let openWindow

beforeEach(() => {
  openWithShell = vi.fn(async () => {})
  openWindow = vi.fn()
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => {
  removeFakeShell()
  vi.restoreAllMocks()
})

const open = (address) => openExternalUrl(address, { openWithShell, openWindow })

describe('openExternalUrl', () => {
  it.each([
    ['empty', '   '],
    ['script', 'javascript:alert(1)'],
    ['a local file', 'file:///etc/passwd'],
    ['the app origin', 'app://localhost/index.html'],
    ['data', 'data:text/html,<b>x</b>'],
    ['relative', '/h5/page/user_agreement'],
  ])('opens nothing for %s, in the shell or outside it', async (_, address) => {
    expect(await open(address)).toBe(false)
    installFakeShell()
    expect(await open(address)).toBe(false)
    expect(openWithShell).not.toHaveBeenCalled()
    expect(openWindow).not.toHaveBeenCalled()
  })

  it.each(['https://example.test/a?b=1', 'http://127.0.0.1:9/x', 'mailto:help@example.test', 'tel:+8610000'])('hands %s to the shell', async (address) => {
    installFakeShell()
    expect(await open(`  ${address} `)).toBe(true)
    expect(openWithShell).toHaveBeenCalledWith(address)
    expect(openWindow).not.toHaveBeenCalled()
  })

  it('falls back to a browser window when the opener fails, and outside the shell', async () => {
    installFakeShell()
    openWithShell.mockRejectedValue('not allowed')
    expect(await open('https://example.test/')).toBe(true)
    removeFakeShell()
    expect(await open('https://example.test/b')).toBe(true)
    expect(openWindow.mock.calls).toEqual([['https://example.test/'], ['https://example.test/b']])
  })

  it('opens the browser window without opener and referrer', async () => {
    const windowOpen = vi.spyOn(window, 'open').mockReturnValue(null)
    expect(await openExternalUrl('https://example.test/')).toBe(true)
    expect(windowOpen).toHaveBeenCalledWith('https://example.test/', '_blank', 'noopener,noreferrer')
  })

  it("uses the opener plugin's command", async () => {
    const shell = installFakeShell()
    await openExternalUrl('https://example.test/p')
    expect(shell.of('plugin:opener|open_url').map((r) => r.args)).toEqual([{ url: 'https://example.test/p' }])
  })
})

describe('openWebUrl', () => {
  it.each([
    ['https://example.test/notes', true],
    [' http://example.test ', true],
    ['mailto:help@example.test', false],
    ['tel:+8610000', false],
    ['javascript:alert(1)', false],
    ['/relative', false],
  ])('%s: handed on %s', async (address, handed) => {
    installFakeShell()
    expect(await openWebUrl(address, { openWithShell, openWindow })).toBe(handed)
    expect(openWithShell).toHaveBeenCalledTimes(handed ? 1 : 0)
  })
})
