// @vitest-environment node
// Server rows as the community reads them: the like count falls back to the likes list,
// only http(s) media are kept, and the unread counts come in two forms.
import { describe, expect, it } from 'vitest'
import { momentRecord, searchedMomentRecord, unreadCountsRecord } from '../communityRecords.js'

describe('community records', () => {
  it.each([
    ['likes list without a count', { likes: [{}, {}, {}] }, 3],
    ['count over the list', { likeCount: '5', likes: [{}] }, 5],
    ['neither', {}, 0],
    ['negative count', { likeCount: -2 }, 0],
  ])('likeCount: %s', (_name, row, expected) => {
    expect(momentRecord({ id: '1', ...row }).likeCount).toBe(expected)
  })

  it.each([
    ['a post no longer than one may be written', '字'.repeat(2000), '字'.repeat(2000)],
    ['a 100,000-character post from a hostile server', '😀'.repeat(100000), `${'😀'.repeat(2000)}…`],
  ])('content: %s, in the feed and among search hits', (_, content, shown) => {
    expect(momentRecord({ id: '1', content }).content).toBe(shown)
    expect(searchedMomentRecord({ id: '1', content }).content).toBe(shown)
  })

  it('keeps only media with an http(s) address, falling back to mediaUrl', () => {
    const moment = momentRecord({
      id: '1',
      mediaKind: '2',
      userAvatarUrl: 'javascript:alert(1)',
      media: [{ url: 'data:video/mp4;base64,AA' }, { mediaUrl: 'https://cdn.example/v.mp4', coverUrl: 'file:///etc/passwd' }, 'x'],
    })
    expect(moment.media).toEqual([{ kind: 'video', url: 'https://cdn.example/v.mp4', coverUrl: '', width: 0, height: 0, duration: 0, sort: 0 }])
    expect([moment.userAvatarUrl, moment.userName, moment.likeStatus]).toEqual(['', '用户', false])
  })

  it.each([
    [
      'nested',
      { counts: { like: 2, comment: '3', bad: 'x' }, unreadMomentsUserCount: 4, newFeedPostCount: 1 },
      { total: 5, unreadMomentsUserCount: 4, newFeedPostCount: 1 },
    ],
    ['flat', { like: 2, comment: -1, unreadMomentsUserCount: 4 }, { total: 6, unreadMomentsUserCount: 0, newFeedPostCount: 0 }],
    ['not an object', null, { total: 0, unreadMomentsUserCount: 0, newFeedPostCount: 0 }],
  ])('unread counts: %s', (_name, raw, expected) => {
    expect(unreadCountsRecord(raw)).toEqual(expected)
  })
})
