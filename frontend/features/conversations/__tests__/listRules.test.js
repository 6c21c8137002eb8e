// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  ROW_PREVIEW_UNITS,
  avatarOf,
  footLine,
  mentionPrefix,
  mergeConversations,
  placeConversation,
  presenceIds,
  presenceLabel,
  previewParts,
  previewText,
  timeLabel,
} from '../listRules.js'
import { isolated as iso } from '../../../shared/format/isolate.js'

const NOW = new Date(2026, 5, 15, 12, 0).getTime()
const row = (id, fields = {}) => ({
  id,
  kind: id.startsWith('GROUP') ? 'group' : 'c2c',
  userId: id.replace(/^C2C/, ''),
  title: id,
  previewBody: `body ${id}`,
  preview: `body ${id}`,
  unread: 0,
  pinned: false,
  sortTimeMs: NOW - 1000,
  atMe: false,
  atAll: false,
  atInfoList: [],
  atInfoSynced: true,
  lastMessageIsWeakSignal: false,
  lastMessageIsSelf: false,
  ...fields,
})
const ids = (list) => list.map((record) => record.id)

describe('merging and order', () => {
  it('puts pinned rows first, newest next, equal times by id', () => {
    const list = mergeConversations(
      [],
      [row('C2Cb', { sortTimeMs: 5 }), row('C2Ca', { sortTimeMs: 5 }), row('C2Cnew', { sortTimeMs: 9 }), row('C2Cold', { sortTimeMs: 1, pinned: true })],
      { now: NOW },
    )
    expect(ids(list)).toEqual(['C2Cold', 'C2Cnew', 'C2Ca', 'C2Cb'])
  })

  it('a typing record changes nothing the row shows and never moves it', () => {
    const before = mergeConversations(
      [],
      [row('C2Ca', { sortTimeMs: 10, unread: 3, previewBody: 'hello', lastMessageSenderId: 'a' }), row('C2Cb', { sortTimeMs: 20 })],
      { now: NOW },
    )
    const typing = row('C2Ca', { sortTimeMs: 99, unread: 0, previewBody: '', lastMessageIsWeakSignal: true, lastMessageSenderId: 'x' })
    for (const full of [true, false]) {
      const after = mergeConversations(before, full ? [typing, before[0]] : [typing], { full, now: NOW })
      const a = after.find((record) => record.id === 'C2Ca')
      expect(ids(after)).toEqual(['C2Cb', 'C2Ca'])
      expect(a).toMatchObject({ sortTimeMs: 10, unread: 3, previewBody: 'hello', preview: 'hello', lastMessageIsWeakSignal: false, lastMessageSenderId: 'a' })
    }
    const unknown = mergeConversations([], [row('C2Cz', { lastMessageIsWeakSignal: true, unread: 2 })], { now: NOW })[0]
    expect(unknown).toMatchObject({ preview: '', previewBody: '', unread: 0 })
  })

  it('incremental keeps every row, full replaces the list; presence and unsynced mentions stay', () => {
    const old = [
      row('C2Ca', { online: true, onlineLabel: 'PC在线' }),
      row('GROUPg', { atMe: true, atInfoList: [{ kind: 'at-me', sequence: 4 }] }),
      row('C2Cgone'),
    ]
    const incoming = [row('C2Ca', { online: false }), row('GROUPg', { atInfoSynced: false }), row('C2Cnew')]
    const incremental = mergeConversations(old, incoming, { now: NOW })
    expect(ids(incremental).sort()).toEqual(['C2Ca', 'C2Cgone', 'C2Cnew', 'GROUPg'])
    const full = mergeConversations(old, incoming, { full: true, now: NOW })
    expect(ids(full).sort()).toEqual(['C2Ca', 'C2Cnew', 'GROUPg'])
    for (const list of [incremental, full]) {
      expect(list.find((r) => r.id === 'C2Ca')).toMatchObject({ online: true, onlineLabel: 'PC在线' })
      expect(list.find((r) => r.id === 'GROUPg')).toMatchObject({ atMe: true, atInfoList: [{ kind: 'at-me', sequence: 4 }] })
    }
    // A synced but empty mention list keeps known mentions; a synced non-empty one wins.
    const emptied = mergeConversations(old, [row('GROUPg', { atInfoSynced: true, atInfoList: [] })], { now: NOW })
    expect(emptied.find((r) => r.id === 'GROUPg').atMe).toBe(true)
    const replaced = mergeConversations(old, [row('GROUPg', { atAll: true, atInfoList: [{ kind: 'at-all', sequence: 9 }] })], { now: NOW })
    expect(replaced.find((r) => r.id === 'GROUPg')).toMatchObject({ atMe: false, atAll: true })
  })

  it('a pushed list keeps the records of rows the service did not change', () => {
    const first = mergeConversations([], [row('C2Ca'), row('C2Cb'), row('GROUPg', { atInfoList: [{ kind: 'at-me', sequence: 1 }] })], { full: true, now: NOW })
    const again = mergeConversations(first, [row('C2Ca'), row('C2Cb', { unread: 5 }), row('GROUPg', { atInfoList: [{ kind: 'at-me', sequence: 1 }] })], {
      full: true,
      now: NOW,
    })
    const byId = (list, id) => list.find((record) => record.id === id)
    expect(byId(again, 'C2Ca')).toBe(byId(first, 'C2Ca'))
    expect(byId(again, 'GROUPg')).toBe(byId(first, 'GROUPg'))
    expect(byId(again, 'C2Cb')).not.toBe(byId(first, 'C2Cb'))
    expect(byId(again, 'C2Cb').unread).toBe(5)
    // The time label still moves on with the day.
    const tomorrow = mergeConversations(first, [row('C2Ca')], { full: true, now: NOW + 24 * 3600 * 1000 })
    expect(tomorrow[0].time).toBe('昨天')
  })

  it.each([
    ['an older page joins at the end', [row('C2Cd', { sortTimeMs: 5 }), row('C2Ce', { sortTimeMs: 4 })], ['C2Cp', 'C2Ca', 'C2Cb', 'C2Cc', 'C2Cd', 'C2Ce']],
    ['a page between the kept rows', [row('C2Cd', { sortTimeMs: 25 }), row('C2Ce', { sortTimeMs: 15 })], ['C2Cp', 'C2Ca', 'C2Cd', 'C2Cb', 'C2Ce', 'C2Cc']],
    [
      'a tie with the last row goes by id',
      [row('C2Cb2', { sortTimeMs: 10 }), row('C2Cc0', { sortTimeMs: 10 })],
      ['C2Cp', 'C2Ca', 'C2Cb', 'C2Cb2', 'C2Cc', 'C2Cc0'],
    ],
    [
      'a kept row in the page moves, none is doubled',
      [row('C2Cd', { sortTimeMs: 5 }), row('C2Ca', { sortTimeMs: 1, unread: 2 })],
      ['C2Cp', 'C2Cb', 'C2Cc', 'C2Cd', 'C2Ca'],
    ],
  ])('a page merged into the list keeps the full sort’s order: %s', (_, page, expected) => {
    const list = mergeConversations(
      [],
      [row('C2Cp', { sortTimeMs: 1, pinned: true }), row('C2Ca', { sortTimeMs: 30 }), row('C2Cb', { sortTimeMs: 20 }), row('C2Cc', { sortTimeMs: 10 })],
      { now: NOW },
    )
    const merged = mergeConversations(list, page, { now: NOW })
    expect(ids(merged)).toEqual(expected)
    // Kept rows keep their records.
    for (const record of list) if (!page.some((fresh) => fresh.id === record.id)) expect(merged).toContain(record)
  })

  it('placing one changed row keeps the order the full sort would give', () => {
    const list = mergeConversations([], [row('C2Ca', { sortTimeMs: 30 }), row('C2Cb', { sortTimeMs: 20, pinned: true }), row('C2Cc', { sortTimeMs: 10 })], {
      now: NOW,
    })
    expect(ids(placeConversation(list, { ...list[2], sortTimeMs: 40 }))).toEqual(['C2Cb', 'C2Cc', 'C2Ca'])
    expect(ids(placeConversation(list, { ...list[0], pinned: false }))).toEqual(['C2Ca', 'C2Cb', 'C2Cc'])
  })
})

describe('row texts', () => {
  it.each([
    ['group message of another member', row('GROUPg', { previewBody: 'hi', lastMessageSenderNick: 'Nick', lastMessageSenderNameCard: 'Card' }), 'Card: hi'],
    [
      'friend remark before name card',
      row('GROUPg', { previewBody: 'hi', lastMessageFriendRemark: 'Remark', lastMessageSenderNameCard: 'Card' }),
      'Remark: hi',
    ],
    ['unknown sender', row('GROUPg', { previewBody: 'hi' }), '有人: hi'],
    ['own message', row('GROUPg', { previewBody: 'hi', lastMessageIsSelf: true, lastMessageSenderNick: 'Me' }), 'hi'],
    ['revoked', row('GROUPg', { previewBody: '对方撤回了一条消息', lastMessageIsRevoked: true, lastMessageSenderNick: 'N' }), '对方撤回了一条消息'],
    ['dismissal notice', row('GROUPg', { previewBody: '群聊已解散', lastMessageSenderNick: 'N' }), '群聊已解散'],
    ['group tip', row('GROUPg', { previewBody: 'x加入了群聊', lastMessageType: 'TIMGroupTipElem', lastMessageSenderNick: 'N' }), 'x加入了群聊'],
    ['c2c', row('C2Ca', { previewBody: 'hi', lastMessageSenderNick: 'N' }), 'hi'],
    ['blank body', row('GROUPg', { previewBody: '  ', lastMessageSenderNick: 'N' }), ''],
  ])('preview: %s', (_, record, expected) => {
    expect(previewText(record).replace(/[\u2068\u2069]/g, '')).toBe(expected)
  })

  it('isolates the sender of a group preview, so an override in a name card stops at its end', () => {
    expect(previewText(row('GROUPg', { previewBody: 'hi', lastMessageSenderNameCard: 'A\u202Eb' }))).toBe('\u2068Ab\u2069: hi')
  })

  it('uses the user’s own remark of a member first', () => {
    expect(previewText(row('GROUPg', { previewBody: 'hi', lastMessageSenderId: 'u1', lastMessageSenderNick: 'N' }), (id) => (id === 'u1' ? 'Mine' : ''))).toBe(
      `${iso('Mine')}: hi`,
    )
  })

  it('shows a draft only for rows other than the selected one', () => {
    const drafts = { C2Ca: 'half written', C2Cb: '   ' }
    expect(footLine(row('C2Ca'), { selectedId: 'C2Cx', drafts })).toEqual({ draft: true, text: 'half written' })
    expect(footLine(row('C2Ca'), { selectedId: 'C2Ca', drafts })).toEqual({ draft: false, text: 'body C2Ca' })
    expect(footLine(row('C2Cb'), { selectedId: '', drafts })).toEqual({ draft: false, text: 'body C2Cb' })
  })

  it.each([
    [0, ''],
    [new Date(2026, 5, 15, 8, 5).getTime(), '08:05'],
    [new Date(2026, 5, 14, 23, 59).getTime(), '昨天'],
    [new Date(2026, 0, 3, 9, 0).getTime(), '01-03'],
    [new Date(2025, 11, 31, 9, 0).getTime(), '2025-12-31'],
  ])('time label of %s is "%s"', (ms, expected) => {
    expect(timeLabel(ms, NOW)).toBe(expected)
  })

  it.each([
    [[{ kind: 'at-all-at-me' }], false, false, '[@所有人][@我]'],
    [[{ kind: 'at-all' }, { kind: 'at-me' }], false, false, '[@所有人][@我]'],
    [[], true, false, '[@所有人]'],
    [[{ kind: 'at-me' }], false, false, '[@我]'],
    [[], false, false, ''],
  ])('mention prefix of %j', (atInfoList, atAll, atMe, expected) => {
    expect(mentionPrefix(row('GROUPg', { atInfoList, atAll, atMe }))).toBe(expected)
  })

  it('draws an image avatar only for image addresses', () => {
    expect(avatarOf({ avatar: 'https://x/a.png', title: 't' }).image).toBe('https://x/a.png')
    expect(avatarOf({ avatar: 'javascript:alert(1)', title: 't' })).toEqual({ image: '', initial: 'J' })
    expect(avatarOf({ avatar: '', title: 'bob' }).initial).toBe('B')
    expect(avatarOf({ avatar: '', title: '' }).initial).toBe('#')
  })
})

describe('presence', () => {
  it.each([
    [{ statusType: 2, onlineDevices: ['web'] }, true, '离线'],
    [{ statusType: 1, onlineDevices: ['iPad Pro'] }, true, 'iPad在线'],
    [{ statusType: 1, onlineDevices: ['iOS 17'] }, true, 'iPhone在线'],
    [{ statusType: 1, onlineDevices: ['Android'] }, true, '安卓在线'],
    [{ statusType: 1, onlineDevices: ['OpenHarmony'] }, true, '鸿蒙在线'],
    [{ statusType: 1, onlineDevices: ['Windows 11'] }, true, 'PC在线'],
    [{ statusType: 1, onlineDevices: ['toaster'] }, true, '在线'],
    [{ statusType: 1, onlineDevices: ['android'] }, false, '在线'],
  ])('label of %j (device feature %s)', (status, deviceModel, expected) => {
    expect(presenceLabel(status, { deviceModel })).toBe(expected)
  })

  it('subscribes c2c peers and friends, not placeholders', () => {
    expect(presenceIds([row('C2Ca'), row('GROUPg'), row('C2Cconv-1'), row('C2Cb c')], ['f1', 'friend-2', 'a'])).toEqual(['a', 'f1'])
  })
})

describe('the row preview', () => {
  const units = (parts) => parts.reduce((sum, part) => sum + (part.emoji ? 1 : Array.from(part.text).length), 0)
  it('splits emoji tokens out of the text', () => {
    expect(previewParts('hi[e:smile]你好[e:x1]')).toEqual([
      { text: 'hi' },
      { emoji: '/emoji_default/72-72/smile.png', alt: '[e:smile]' },
      { text: '你好' },
      { emoji: '/emoji_default/72-72/x1.png', alt: '[e:x1]' },
    ])
  })
  it.each([
    ['10,000 emoji tokens', '[e:a1]'.repeat(10000)],
    ['a megabyte of text', '长'.repeat(1 << 20)],
    ['text and emoji', `${'😀文'.repeat(30)}[e:a]`.repeat(500)],
  ])('cuts %s to what a row can show before it is split', (_, preview) => {
    const parts = previewParts(preview)
    expect(units(parts)).toBe(ROW_PREVIEW_UNITS)
    expect(parts.every((part) => part.emoji || !/[\uD800-\uDBFF]$/.test(part.text))).toBe(true)
  })
})
