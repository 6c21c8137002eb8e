import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../../../test/mount.js'

const opener = vi.hoisted(() => ({ openExternalUrl: vi.fn(async () => true), openWebUrl: vi.fn(async () => true) }))
vi.mock('../../../../../app/bridge/openExternal.js', () => opener)

// The shell's preview fetcher, answering per address.
const previews = vi.hoisted(() => ({ answers: new Map() }))
vi.mock('../../../bubbles/linkPreviews.js', async () => {
  const { createLinkPreviews } = await vi.importActual('../../../bubbles/linkPreviews.js')
  return {
    linkPreviews: createLinkPreviews({
      available: () => true,
      fetchMeta: async (url) => {
        if (!previews.answers.has(url)) throw new Error('unreachable')
        return previews.answers.get(url)
      },
    }),
  }
})

const { default: TextMessageBubble } = await import('../TextMessageBubble.vue')

const settle = async () => {
  for (let i = 0; i < 4; i++) await nextTick()
}
const draw = async (text) => {
  const view = mount(TextMessageBubble, { message: { messageID: 'm1', isSelf: false, status: 'success', timestampMs: 0, text } })
  await settle()
  return view.root
}

beforeEach(() => {
  opener.openExternalUrl.mockClear()
  opener.openWebUrl.mockClear()
})
afterEach(unmountAll)

describe('TextMessageBubble links', () => {
  it('opens web addresses as pages, e-mail and phones through the system, and nothing else', async () => {
    const root = await draw('看 www.quillo.com 或 javascript:alert(1) file:///etc/passwd，写信 ops@quillo.com，电话 138 0013 8000')
    const links = [...root.querySelectorAll('[data-testid="bubble-link"]')]
    expect(links.map((link) => link.getAttribute('href'))).toEqual(['https://www.quillo.com', 'mailto:ops@quillo.com', 'tel:13800138000'])
    for (const link of links) link.click()
    expect(opener.openWebUrl.mock.calls).toEqual([['https://www.quillo.com']])
    expect(opener.openExternalUrl.mock.calls).toEqual([['mailto:ops@quillo.com'], ['tel:13800138000']])
    expect(root.querySelector('.qb-text-body').textContent).toContain('javascript:alert(1) file:///etc/passwd')
  })

  it('opens the sole address when the bubble itself is pressed', async () => {
    const root = await draw('www.quillo.com')
    root.querySelector('[data-testid="bubble-text"]').click()
    expect(opener.openWebUrl).toHaveBeenCalledWith('https://www.quillo.com')
  })

  it('opens a pressed link once: the press does not reach the bubble, nor the page', async () => {
    const root = await draw('www.quillo.com')
    const press = new MouseEvent('click', { bubbles: true, cancelable: true })
    root.querySelector('[data-testid="bubble-link"]').dispatchEvent(press)
    expect([opener.openWebUrl.mock.calls, press.defaultPrevented]).toEqual([[['https://www.quillo.com']], true])
  })
})

describe('TextMessageBubble link card', () => {
  it.each([
    ['the page icon the preview found', { iconUrl: 'https://icons.quillo.com/a.png' }, 'https://icons.quillo.com/a.png'],
    ['no icon', { iconUrl: null }, null],
    ['an icon of another scheme', { iconUrl: 'javascript:alert(1)' }, null],
  ])('draws %s', async (_, meta, icon) => {
    const url = `https://quillo.com/${encodeURIComponent(_)}`
    previews.answers.set(url, { href: url, title: '周末开黑杯', description: '报名', ...meta })
    const root = await draw(`报名 ${url}`)
    const card = root.querySelector('[data-testid="bubble-link-card"]')
    expect(card.querySelector('[data-testid="bubble-link-card-title"]').textContent).toBe('周末开黑杯')
    expect(card.querySelector('img')?.getAttribute('src') ?? null).toBe(icon)
    expect(card.querySelector('svg') !== null).toBe(icon === null)
  })

  it('keeps the plain local card when the preview fails, and opens only a web address', async () => {
    const root = await draw('https://down.quillo.com/x')
    const card = root.querySelector('[data-testid="bubble-link-card"]')
    expect([card.querySelector('img'), card.querySelector('[data-testid="bubble-link-card-title"]').textContent]).toEqual([null, 'down.quillo.com'])

    previews.answers.set('https://quillo.com/moved', { href: 'javascript:alert(1)', title: 't', description: '', iconUrl: null })
    const moved = await draw('https://quillo.com/moved')
    moved.querySelector('[data-testid="bubble-link-card"]').click()
    expect(opener.openWebUrl).toHaveBeenLastCalledWith('https://quillo.com/moved')
  })
})

describe('TextMessageBubble link card', () => {
  it('draws a card fetched before at once, in its fetched form', async () => {
    previews.answers.set('https://quillo.com/cup', { href: 'https://quillo.com/cup', title: '周末开黑杯', description: '', iconUrl: null })
    await draw('https://quillo.com/cup')
    const view = mount(TextMessageBubble, { message: { messageID: 'm2', isSelf: false, status: 'success', timestampMs: 0, text: '看 https://quillo.com/cup' } })
    expect(view.root.querySelector('[data-testid="bubble-link-card-title"]').textContent).toBe('周末开黑杯')
  })
})

describe('TextMessageBubble long text', () => {
  const LONG = `电话 13800138000，${'13800138000.'.repeat(1000)}到此为止`

  it('folds a long text to its beginning and shows all of it, links working, once expanded', async () => {
    const root = await draw(LONG)
    const body = () => root.querySelector('.qb-text-body').textContent
    const fold = root.querySelector('[data-testid="bubble-text-fold"]')
    expect([fold.textContent.trim(), fold.getAttribute('aria-expanded')]).toEqual(['展开', 'false'])
    expect(body().length).toBeLessThan(LONG.length / 5)
    expect(body()).not.toContain('到此为止')

    fold.click()
    // A thousand links to draw: more than the usual second on an idle machine.
    await vi.waitFor(() => expect(body()).toBe(LONG), { timeout: 5000 })
    expect([fold.textContent.trim(), fold.getAttribute('aria-expanded')]).toEqual(['收起', 'true'])
    const links = root.querySelectorAll('[data-testid="bubble-link"]')
    expect(links).toHaveLength(1001)
    links[1000].click()
    expect(opener.openExternalUrl).toHaveBeenLastCalledWith('tel:13800138000')

    fold.click()
    await settle()
    expect(body()).not.toContain('到此为止')
  })

  it('asks the list to leave the reader where "展开" was pressed, only when expanding', async () => {
    const holdReadingPosition = vi.fn()
    const { root } = mount(
      TextMessageBubble,
      { message: { messageID: 'm1', isSelf: false, status: 'success', timestampMs: 0, text: LONG } },
      { provide: { messageListContext: { holdReadingPosition } } },
    )
    await settle()
    const fold = root.querySelector('[data-testid="bubble-text-fold"]')
    fold.click()
    await settle()
    fold.click()
    await settle()
    expect(holdReadingPosition).toHaveBeenCalledTimes(1)
  })

  it('draws a text at the fold length whole, without the control', async () => {
    const root = await draw('字'.repeat(1000))
    expect([root.querySelector('.qb-text-body').textContent, root.querySelector('[data-testid="bubble-text-fold"]')]).toEqual(['字'.repeat(1000), null])
  })
})
