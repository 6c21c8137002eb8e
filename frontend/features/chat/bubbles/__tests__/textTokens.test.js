import { describe, expect, it } from 'vitest'
import { cutCardText, findMessageLinks, firstUrlOf, linkCardWidth, localLinkCard, mergeLinkPreview, soleUrlOf, tokenizeMessageText } from '../textTokens.js'

const links = (value) => findMessageLinks(value).map(({ kind, value, href }) => [kind, value, href])

describe('links in message text', () => {
  it.each([
    ['www with three labels', 'www.quillo.com', [['url', 'www.quillo.com', 'https://www.quillo.com']]],
    ['www with two labels', 'www.quillo', []],
    ['trailing punctuation', '看 (https://a.example.com/x?y=1).', [['url', 'https://a.example.com/x?y=1', 'https://a.example.com/x?y=1']]],
    ['Chinese punctuation ends it', '打开www.qq.com，谢谢', [['url', 'www.qq.com', 'https://www.qq.com']]],
    ['a numeric host', 'http://127.0.0.1:8080/a', []],
    ['a one-letter last label', 'https://a.b.c', []],
    ['an IDN last label', 'https://shop.xn--fiqs8s/', [['url', 'https://shop.xn--fiqs8s/', 'https://shop.xn--fiqs8s/']]],
    ['an e-mail', '写信给 a.b@quillo.com', [['email', 'a.b@quillo.com', 'mailto:a.b@quillo.com']]],
    [
      'an e-mail beside an address',
      'ops@quillo.com 或 www.quillo.com',
      [
        ['email', 'ops@quillo.com', 'mailto:ops@quillo.com'],
        ['url', 'www.quillo.com', 'https://www.quillo.com'],
      ],
    ],
    ['a phone', '电话 +86 138-0013-8000 找我', [['phone', '+86 138-0013-8000', 'tel:+8613800138000']]],
    ['a date with a time', '2024-05-01 10:00 开会', []],
    ['a date with an evening time', '2026-12-14 20:30', []],
    ['a day-first date with a time', '会议 14/12/2026 20:30:15 开始', []],
    ['a date', '5/1/2024', []],
    ['a mobile number', '13800138000', [['phone', '13800138000', 'tel:13800138000']]],
    ['a spaced mobile number', '打 138 0013 8000 吧', [['phone', '138 0013 8000', 'tel:13800138000']]],
    ['a landline with an area code', '座机 010-6552 9988', [['phone', '010-6552 9988', 'tel:01065529988']]],
    ['too few digits for a phone', '取件码 123456', []],
    ['digits inside a link', 'https://a.example.com/12345678', [['url', 'https://a.example.com/12345678', 'https://a.example.com/12345678']]],
  ])('%s', (_, text, expected) => {
    expect(links(text)).toEqual(expected)
  })

  // Only web addresses, e-mail and phone numbers become links; the opener takes nothing else.
  it.each([
    ['javascript:alert(1)'],
    ['javascript:alert(document.cookie)//x.example.com'],
    ['file:///etc/passwd'],
    ['data:text/html,<script>alert(1)</script>'],
    ['vbscript:msgbox(1)'],
    ['quillo://settings/reset'],
    ['ftp://files.example.com/a'],
    ['<a href="javascript:alert(1)">x</a>'],
  ])('%s is no link of another scheme', (value) => {
    const hrefs = tokenizeMessageText(value)
      .filter((segment) => segment.type === 'link')
      .map((segment) => segment.href)
    for (const href of hrefs) expect(href).toMatch(/^(?:https?:\/\/|mailto:|tel:)/)
    expect(soleUrlOf(value)).toMatch(/^(?:$|https?:\/\/)/)
  })

  it('splits emoji, links, highlights and markup into text pieces', () => {
    expect(tokenizeMessageText('<b>x</b><script>[e:smile]见 www.quillo.com HI', 'hi')).toEqual([
      { type: 'text', text: '<b>x</b><script>', highlight: false },
      { type: 'emoji', id: 'smile' },
      { type: 'text', text: '见 ', highlight: false },
      { type: 'link', kind: 'url', text: 'www.quillo.com', href: 'https://www.quillo.com' },
      { type: 'text', text: ' ', highlight: false },
      { type: 'text', text: 'HI', highlight: true },
    ])
  })

  it.each([
    ['www.quillo.com', 'https://www.quillo.com'],
    [' www.quillo.com ', 'https://www.quillo.com'],
    ['看 www.quillo.com', ''],
    ['13800138000', ''],
  ])('the sole address of %j is %j', (text, url) => {
    expect(soleUrlOf(text)).toBe(url)
  })

  it('finds the first address past emoji tokens', () => {
    expect(firstUrlOf('[e:a]a@b.example http://x.example/p https://y.example')).toBe('http://x.example/p')
  })
})

describe('the link card', () => {
  it.each([
    ['https://www.quillo.com/', { title: 'quillo.com', description: 'quillo.com' }],
    ['https://quillo.com/a%20b?q=1', { title: 'quillo.com', description: '/a b?q=1' }],
  ])('local card of %s', (url, expected) => {
    expect(localLinkCard(url)).toMatchObject(expected)
  })

  it('takes what the preview found and falls back per field', () => {
    const local = localLinkCard('https://quillo.com/p')
    expect(mergeLinkPreview(local, { href: 'https://quillo.com/q', title: '', description: '说明', iconUrl: null })).toEqual({
      ...local,
      href: 'https://quillo.com/q',
      title: 'quillo.com',
      description: '说明',
    })
    expect(mergeLinkPreview(local, null)).toBe(local)
  })

  // The icon is the page's own, as the shell's preview found it; without one the card
  // draws its plain icon and no third party is asked.
  it.each([
    ['no icon found', { iconUrl: null }, ''],
    ['an empty icon', { iconUrl: '' }, ''],
    ['the page icon', { iconUrl: 'https://quillo.com/favicon.ico' }, 'https://quillo.com/favicon.ico'],
    ['an icon of another scheme', { iconUrl: 'javascript:alert(1)' }, ''],
    ['a data icon', { iconUrl: 'data:image/svg+xml,<svg onload=alert(1)>' }, ''],
    ['a relative icon', { iconUrl: '/favicon.ico' }, ''],
  ])('card icon with %s', (_, meta, iconUrl) => {
    expect(localLinkCard('https://www.quillo.com/p').iconUrl).toBe('')
    expect(mergeLinkPreview(localLinkCard('https://quillo.com/p'), { href: 'https://quillo.com/p', ...meta }).iconUrl).toBe(iconUrl)
  })

  it.each([
    ['javascript:alert(1)', 'https://quillo.com/p'],
    ['file:///etc/passwd', 'https://quillo.com/p'],
    ['http://quillo.com/moved', 'http://quillo.com/moved'],
  ])('card address %s opens as %s', (href, expected) => {
    expect(mergeLinkPreview(localLinkCard('https://quillo.com/p'), { href, title: 't' }).href).toBe(expected)
  })

  it.each([
    [' a  b ', 10, 'a b'],
    ['x'.repeat(73), 72, `${'x'.repeat(72)}…`],
  ])('cuts %j at %d', (value, limit, expected) => {
    expect(cutCardText(value, limit)).toBe(expected)
  })

  it.each([
    [100, 400, 180],
    [200, 400, 200],
    [300, 320, 300],
    [190, 200, 190],
    [100, 150, 100],
  ])('text %d in a row of %d gives %d', (text, row, width) => {
    expect(linkCardWidth(text, row)).toBe(width)
  })
})
