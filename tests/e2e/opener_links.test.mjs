// The opener's link rule in a page served by the shell: links for the system's
// browser go to its default handler through the shell, other clicks stay in the page.
import assert from 'node:assert/strict'
import { after, afterEach, before, describe, it } from 'node:test'
import { Harness, scaled } from './harness.mjs'

describe('links in the main window', { timeout: scaled(60_000) }, () => {
  const shell = new Harness()
  let page

  before(async () => {
    // Consent given beforehand: its modal would make the page behind it, the test's link
    // included, inert.
    await shell.start({ prepare: (started) => started.writeStore({ privacy_consent_v1: 'granted' }) })
    await shell.ready
    page = await shell.page('main')
    await page.waitForFunction(() => document.documentElement.dataset.appView === 'login', null, { timeout: scaled(10_000) })
  })
  afterEach((t) => shell.afterEach(t))
  after(() => shell.stop())

  // Adds a link to the page and clicks it as a user would.
  async function clickLink(attributes, modifiers = []) {
    await page.evaluate((attrs) => {
      document.querySelector('#e2e-link')?.remove()
      const a = Object.assign(document.createElement('a'), { id: 'e2e-link', textContent: 'link' })
      for (const [name, value] of Object.entries(attrs)) a.setAttribute(name, value)
      a.style.cssText = 'position:fixed;top:0;left:0;z-index:9999;padding:8px;background:#fff'
      document.body.append(a)
    }, attributes)
    await page.click('#e2e-link', { modifiers })
  }

  const spawned = (since) => shell.messages.slice(since).filter((m) => m.op === 'spawn')

  it('hands a target="_blank" https link to the default handler and stays', async () => {
    const since = shell.messages.length
    const before = page.url()
    await clickLink({ href: 'https://example.invalid/about', target: '_blank' })
    const spawn = await shell.waitFor((m) => m.op === 'spawn', { since })
    assert.deepEqual(spawn, { op: 'spawn', program: 'xdg-open', args: ['https://example.invalid/about'] })
    assert.equal(page.url(), before)
    assert.equal(shell.windows.size, 1)
  })

  it('hands over a mailto link clicked with Control', async () => {
    const since = shell.messages.length
    await clickLink({ href: 'mailto:help@example.invalid' }, ['Control'])
    const spawn = await shell.waitFor((m) => m.op === 'spawn', { since })
    assert.deepEqual(spawn.args, ['mailto:help@example.invalid'])
  })

  it('leaves other clicks to the page', async () => {
    const since = shell.messages.length
    await clickLink({ href: '#section-2' })
    await page.waitForFunction(() => location.hash === '#section-2')
    await clickLink({ href: 'file:///etc/passwd', target: '_blank' }, ['Shift'])
    // A round trip through the shell: anything the clicks sent has arrived by then.
    await shell.invoke('main', 'plugin:app|version')
    assert.deepEqual(spawned(since), [])
  })
})
