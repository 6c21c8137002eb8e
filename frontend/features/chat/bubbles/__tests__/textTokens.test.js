import { describe, expect, it } from 'vitest'
import {
  cutCardText,
  findMessageLinks,
  firstUrlOf,
  foldedSegments,
  linkCardWidth,
  localLinkCard,
  mergeLinkPreview,
  messageTextChunks,
  segmentPieces,
  soleUrlOf,
  tokenizeMessageText,
} from '../textTokens.js'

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

  it('finds the first address of a long text past its first chunk', () => {
    expect(firstUrlOf(`${'一二三 '.repeat(5000)}http://x.example/p 13800138000`)).toBe('http://x.example/p')
  })
})

// Segments in short: "kind:text" for links, "e:id" for emoji, "*text*" for highlights.
const brief = (segments) =>
  segments.map((s) => (s.type === 'emoji' ? `e:${s.id}` : s.type === 'link' ? `${s.kind}:${s.text}` : s.highlight ? `*${s.text}*` : s.text))
// Adjacent plain pieces joined: a cut between chunks may split one text piece in two.
const joined = (segments) =>
  segments.reduce((out, s) => {
    const last = out.at(-1)
    if (s.type === 'text' && last?.type === 'text' && last.highlight === s.highlight) out[out.length - 1] = { ...last, text: last.text + s.text }
    else out.push(s)
    return out
  }, [])
const spaces = ' '.repeat(50)

// Texts whose segments must not change however the text is scanned.
const TRICKY = [
  ['phones joined by dots', '13800138000.13800138000.13800138000', ['phone:13800138000', '.', 'phone:13800138000', '.', 'phone:13800138000']],
  ['a phone before a date', '13800138000.2024-05-01 10:00', ['phone:13800138000', '.2024-05-01 10:00']],
  ['a date and time before a phone', '2024-05-01 10:00 13800138000', ['2024-05-01 10:', 'phone:00 13800138000']],
  ['a date and time with trailing spaces', `2024-05-01 10:00${spaces}。`, [`2024-05-01 10:00${spaces}。`]],
  ['a date and time run too long to be a date', `2024-05-01 10:00${spaces}5`, ['2024-05-01 10:', `phone:00${spaces}5`]],
  [
    'links and phones between emoji',
    '[e:smile]www.quillo.com[e:smile]13800138000[e:cry]',
    ['e:smile', 'url:www.quillo.com', 'e:smile', 'phone:13800138000', 'e:cry'],
  ],
  ['an emoji inside an address', 'https://quillo.com/a[e:1]b', ['url:https://quillo.com/a', 'e:1', 'b']],
  [
    'Chinese punctuation around links',
    '（www.quillo.com）【https://quillo.com/x】。“ops@quillo.com”',
    ['（', 'url:www.quillo.com', '）【', 'url:https://quillo.com/x', '】。“ops@quillo.com”'],
  ],
  ['unknown and empty emoji tokens', '[e:999][e:][e:a-b]13800138000', ['e:999', '[e:]', '[e:a-b]', 'phone:13800138000']],
  [
    'digits inside an address and an e-mail',
    'https://quillo.com/13800138000 13800138000@quillo.com',
    ['url:https://quillo.com/13800138000', ' ', 'email:13800138000@quillo.com'],
  ],
]

describe('message text segments', () => {
  it.each(TRICKY)('%s', (_, text, expected) => {
    expect(brief(tokenizeMessageText(text))).toEqual(expected)
  })

  it('highlights the keyword beside links, whatever its case', () => {
    expect(brief(tokenizeMessageText('WWW.Quillo.com 和 quillo 和 QUILLO', 'quillo'))).toEqual(['url:WWW.Quillo.com', ' 和 ', '*quillo*', ' 和 ', '*QUILLO*'])
  })

  // The chunks are cut only where no token crosses: together they are the whole text's segments.
  it.each([1, 3, 7])('reads a long text in chunks of about %i characters to the same segments', (size) => {
    const text = TRICKY.map(([, value]) => value).join(' 看 ') + ' 2024-05-01 10:00 x www.quillo.com/p?q=1，ops@quillo.com [e:a] 138 0013 8000'
    const whole = joined(tokenizeMessageText(text))
    expect(joined([...messageTextChunks(text, '', size)].flat())).toEqual(whole)
    expect(joined([...segmentPieces(messageTextChunks(text, '', size), { chars: 5, count: 3 })].flat())).toEqual(whole)
  })

  // Without addresses or e-mail a cut may fall after a dot or any character no phone, date or emoji takes in.
  it('reads a text without addresses in chunks, whitespace or not, to the same segments', () => {
    const text = '13800138000.13800138000。2024.05.01 10:00.12-05-2024 10:00,1.12.2024 13800138000[e:smile]好😀13800138000.2024-05-01 10:00'
    const whole = joined(tokenizeMessageText(text))
    expect(whole.filter((s) => s.type === 'link')).toHaveLength(4)
    for (let size = 1; size <= 40; size++) {
      const chunks = [...messageTextChunks(text, '', size)]
      expect(chunks.length).toBeGreaterThan(1)
      expect(joined(chunks.flat())).toEqual(whole)
    }
  })

  it('draws pieces within their size, splitting long text but no surrogate pair', () => {
    const pieces = [...segmentPieces([[{ type: 'text', text: '😀'.repeat(10), highlight: false }]], { chars: 5, count: 100 })]
    expect(pieces.map((piece) => piece.map((s) => s.text).join(''))).toEqual(['😀😀', '😀😀', '😀😀', '😀😀', '😀😀'])
  })

  it.each([
    ['cut inside plain text', `${'字'.repeat(20)} www.quillo.com`, 10, ['字'.repeat(10)]],
    ['a link across the fold kept whole', `看看 www.quillo.com/abc 好`, 8, ['看看 ', 'url:www.quillo.com/abc']],
    ['an emoji across the fold kept whole', `${'a'.repeat(9)}[e:smile]b`, 10, ['a'.repeat(9), 'e:smile']],
    ['a link the blind cut may shorten shown as text', `x https://quillo.com/${'p'.repeat(2000)}`, 30, ['x ', 'https://quillo.com/ppppppppp']],
  ])('folded: %s', (_, text, limit, expected) => {
    expect(brief(foldedSegments(text, '', limit))).toEqual(expected)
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
