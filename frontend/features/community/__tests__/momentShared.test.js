// @vitest-environment node
// The shared moment operations: relative time, the shared card's cuts and colours, the
// game colour's hex rule, restriction lines, opening an author and a medium.
import { describe, expect, it, vi } from 'vitest'
import { gameColour, momentCard, openMomentAuthor, openMomentMedia, relativeTime, restrictionLines } from '../momentShared.js'

describe('relative time', () => {
  const now = new Date(2026, 0, 3, 12, 0, 0).getTime()
  it.each([
    [now - 59_000, '刚刚'],
    [now - 60_000, '1 分钟前'],
    [now - 3_599_000, '59 分钟前'],
    [now - 3_600_000, '1 小时前'],
    [now - 6 * 86_400_000, '6 天前'],
    [new Date(2026, 0, 1, 0, 0).getTime() - 86_400_000 * 7, '2025年12月25日'],
    [new Date(2025, 11, 26, 9, 0).getTime(), '2025年12月26日'],
  ])('%s', (ms, expected) => {
    expect(relativeTime(new Date(ms), now)).toBe(expected)
  })
  it('says the month and day within the year, and nothing without a date', () => {
    expect(relativeTime(new Date(2026, 6, 1), new Date(2026, 6, 20).getTime())).toBe('7月1日')
    expect(relativeTime(null)).toBe('')
  })
})

describe('the shared moment card', () => {
  const moment = {
    id: ' 42 ',
    userName: '阿青',
    userPublicId: 'aqing',
    userAvatarUrl: '',
    content: '字'.repeat(100),
    mediaKind: '1',
    mediaCount: 0,
    media: [{ url: 'https://cdn/a.jpg', coverUrl: '' }, { url: 'https://cdn/b.jpg' }],
    createTime: new Date(1_700_000_000_500),
    gameId: '7',
  }
  it('cuts the text to 80 and the summary to 24 code points, and writes the colour as ARGB', () => {
    const { payload, description } = momentCard(moment, { id: '3', label: '英雄联盟', iconUrl: '', themeColor: '#3B82F6' })
    expect(payload).toEqual({
      type: 'zq_moment',
      ver: 1,
      data: {
        momentId: '42',
        authorName: '阿青',
        authorPublicId: 'aqing',
        content: `${'字'.repeat(80)}…`,
        mediaKind: '1',
        coverUrl: 'https://cdn/a.jpg',
        mediaCount: 2,
        createdAt: 1_700_000_000,
        gameId: '3',
        gameName: '英雄联盟',
        gameThemeColor: 'ff3b82f6',
      },
    })
    expect(description).toBe(`[社区动态] 阿青：${'字'.repeat(24)}…`)
  })
  it.each([
    ['no content', { content: '' }, '[社区动态] 阿青'],
    ['no author', { userName: '', content: 'hi' }, '[社区动态] hi'],
    ['neither', { userName: '', content: '' }, '[社区动态]'],
  ])('summary with %s', (_name, change, expected) => {
    expect(momentCard({ ...moment, ...change }).description).toBe(expected)
  })
  it.each([
    ['8 digits kept', 'CC112233', 'cc112233'],
    ['not hex', 'red', undefined],
    ['7 digits', '#1234567', undefined],
  ])('theme colour %s', (_name, colour, expected) => {
    expect(momentCard(moment, { themeColor: colour }).payload.data.gameThemeColor).toBe(expected)
  })
})

describe('game colour', () => {
  it.each([
    ['#3B82F6', '#3b82f6'],
    ['0x10b981', '#10b981'],
    ['80FF0000', '#ff0000'],
    ['red;background:url(x)', '#735aff'],
    ['', '#735aff'],
  ])('%s draws %s', (colour, expected) => {
    expect(gameColour({ themeColor: colour })).toBe(expected)
  })
})

describe('restriction lines', () => {
  it.each([
    ['not restricted', { restricted: false, items: [{ label: 'x' }] }, []],
    [
      'labels, first reason, no expiry',
      {
        restricted: true,
        items: [
          { label: '发布动态', reason: ' ' },
          { label: '评论', reason: '广告', expireTime: new Date(2026, 1, 3, 4, 5) },
        ],
      },
      ['受限操作：发布动态、评论', '限制理由：广告', '限制期限：永久', '账号其他功能不受影响'],
    ],
    [
      'latest expiry, no labels',
      { restricted: true, items: [{ expireTime: new Date(2026, 1, 3, 4, 5) }, { expireTime: new Date(2026, 0, 1) }] },
      ['受限操作：社区互动', '解除时间：2026-02-03 04:05', '账号其他功能不受影响'],
    ],
  ])('%s', (_name, privilege, expected) => {
    expect(restrictionLines(privilege)).toEqual(expected)
  })
})

describe('opening', () => {
  it.each([
    ['blank id', { userId: ' ' }, '', []],
    ['self by public id', { userId: '5', userPublicId: 'demo' }, 'self', ['zq:open-community']],
    ['self by id', { userId: '9', userPublicId: 'x' }, 'self', ['zq:open-community']],
    ['another', { userId: '5', userPublicId: 'other' }, 'other', ['zq:open-community-user-profile']],
  ])('an author: %s', (_name, author, answer, events) => {
    const raise = vi.fn()
    expect(openMomentAuthor(author, { user: { username: 'demo', id: 9 }, raise })).toBe(answer)
    expect(raise.mock.calls.map(([name]) => name)).toEqual(events)
  })

  it('a picture in the gallery of the pictures only, a video in the video preview', () => {
    const preview = { openImageGallery: vi.fn(), openVideoPreview: vi.fn() }
    const moment = {
      media: [
        { kind: 'image', url: 'https://a' },
        { kind: 'video', url: 'https://v', coverUrl: 'https://c' },
        { kind: 'image', url: 'https://b' },
      ],
    }
    openMomentMedia(moment, 2, preview)
    openMomentMedia(moment, 1, preview)
    expect(preview.openImageGallery).toHaveBeenCalledWith({
      items: [
        { src: 'https://a', title: '' },
        { src: 'https://b', title: '' },
      ],
      index: 1,
    })
    expect(preview.openVideoPreview).toHaveBeenCalledWith({ src: 'https://v', poster: 'https://c', title: '视频' })
  })
})
