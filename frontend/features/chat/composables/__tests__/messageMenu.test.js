// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { canOpenMessageMenu, isManagerRole, isVoteMessage, menuHeight, menuPosition, messageMenuSections, muteDurationText } from '../messageMenu.js'

const NOW = 1_700_000_000_000
const text = (extra = {}) => ({
  messageID: 'm1',
  type: 'TIMTextElem',
  text: 'hello',
  status: 'success',
  isSelf: false,
  from: 'u2',
  kind: 'c2c',
  timestampMs: NOW - 10_000,
  ...extra,
})
const itemIds = (message, ctx = {}) => messageMenuSections(message, { now: NOW, ...ctx }).flatMap((section) => section.items.map((item) => item.id))
const sectionKeys = (message, ctx = {}) => messageMenuSections(message, { now: NOW, ...ctx }).map((section) => section.key)

describe('message menu items', () => {
  it.each([
    ['peer text', text(), ['copy', 'forward', 'reply', 'favorite', 'delete']],
    ['own text inside the revoke window', text({ isSelf: true }), ['copy', 'forward', 'reply', 'favorite', 'revoke', 'delete']],
    ['own text at 119 whole seconds', text({ isSelf: true, timestampMs: NOW - 119_000 }), ['copy', 'forward', 'reply', 'favorite', 'revoke', 'delete']],
    ['own text at 120 s', text({ isSelf: true, timestampMs: NOW - 120_000 }), ['copy', 'forward', 'reply', 'favorite', 'delete']],
    ['own failed text', text({ isSelf: true, status: 'fail' }), ['copy', 'reply', 'retry', 'delete']],
    ['blank text', text({ text: '   ' }), ['forward', 'reply', 'favorite', 'delete']],
    ['image', text({ type: 'TIMImageElem', text: '[图片]' }), ['forward', 'reply', 'favorite', 'delete']],
    ['sticker with an asset', text({ type: 'TIMCustomElem', text: '[表情]', stickerAssetId: 'a1' }), ['forward', 'reply', 'addEmoji', 'delete']],
    ['vote', text({ type: 'TIMCustomElem', customData: '{"type":"zq_vote"}' }), ['reply', 'delete']],
    ['sending, no id', text({ status: 'unSend', messageID: '' }), ['copy', 'reply']],
  ])('%s', (_, message, expected) => {
    expect(itemIds(message)).toEqual(expected)
  })

  it('adds translate and voice to text only where available', () => {
    expect(itemIds(text(), { translationAvailable: true })).toContain('translate')
    expect(sectionKeys(text(), { translationAvailable: true })).toEqual(['primary', 'secondary', 'danger'])
    expect(itemIds(text({ type: 'TIMSoundElem' }), { voiceToTextAvailable: true })).toContain('voiceToText')
    expect(itemIds(text({ type: 'TIMSoundElem' }))).not.toContain('voiceToText')
  })

  it.each([
    ['member, not muted', { role: 'Member', muteTime: 0 }, 'mute'],
    ['member, muted until later', { role: 'Member', muteTime: NOW / 1000 + 60 }, 'unmute'],
    ['member, mute ran out', { role: 'Member', muteTime: NOW / 1000 - 1 }, 'mute'],
    ['role unknown', undefined, 'mute'],
    ['owner', { role: 'Owner' }, null],
    ['admin by code', { role: '200' }, null],
    ['owner by code', { role: '400' }, null],
  ])('group admin on a %s sender', (_, member, expected) => {
    const message = text({ kind: 'group', from: 'u2' })
    const items = itemIds(message, { isGroupAdmin: true, memberStates: member ? { u2: member } : {} })
    expect(items.filter((id) => id === 'mute' || id === 'unmute')).toEqual(expected ? [expected] : [])
  })

  it('offers no mute to a plain member nor on own messages', () => {
    expect(itemIds(text({ kind: 'group' }))).not.toContain('mute')
    expect(itemIds(text({ kind: 'group', isSelf: true }), { isGroupAdmin: true })).not.toContain('mute')
  })
})

describe("message menu items by the viewer's role in a group", () => {
  // The view asks for the admin items when the user's own group role is owner or admin.
  const groupText = (extra) => text({ kind: 'group', from: 'u2', ...extra })
  const members = { u2: { role: 'Member', muteTime: 0 }, boss: { role: 'Owner' }, deputy: { role: 'Admin' } }
  it.each([
    ['owner', "a member's message", groupText(), ['copy', 'forward', 'reply', 'favorite', 'mute', 'delete']],
    ['owner', "an admin's message", groupText({ from: 'deputy' }), ['copy', 'forward', 'reply', 'favorite', 'delete']],
    ['owner', 'own message', groupText({ isSelf: true, from: 'boss' }), ['copy', 'forward', 'reply', 'favorite', 'revoke', 'delete']],
    ['admin', "a member's message", groupText(), ['copy', 'forward', 'reply', 'favorite', 'mute', 'delete']],
    ['admin', "the owner's message", groupText({ from: 'boss' }), ['copy', 'forward', 'reply', 'favorite', 'delete']],
    ['admin', 'own message', groupText({ isSelf: true, from: 'deputy' }), ['copy', 'forward', 'reply', 'favorite', 'revoke', 'delete']],
    ['member', "another member's message", groupText(), ['copy', 'forward', 'reply', 'favorite', 'delete']],
    ['member', "the owner's message", groupText({ from: 'boss' }), ['copy', 'forward', 'reply', 'favorite', 'delete']],
    ['member', 'own message', groupText({ isSelf: true, from: 'me' }), ['copy', 'forward', 'reply', 'favorite', 'revoke', 'delete']],
    [
      'member',
      'own message past the revoke window',
      groupText({ isSelf: true, from: 'me', timestampMs: NOW - 120_000 }),
      ['copy', 'forward', 'reply', 'favorite', 'delete'],
    ],
  ])('%s on %s', (role, _, message, expected) => {
    expect(itemIds(message, { isGroupAdmin: isManagerRole(role), memberStates: members })).toEqual(expected)
  })
})

describe('message menu items by message kind', () => {
  const custom = (data) => ({ type: 'TIMCustomElem', text: '', customData: JSON.stringify(data) })
  it.each([
    ['video', { type: 'TIMVideoFileElem', text: '[视频]' }, ['forward', 'reply', 'favorite', 'delete']],
    ['file', { type: 'TIMFileElem', text: '[文件]' }, ['forward', 'reply', 'favorite', 'delete']],
    ['voice', { type: 'TIMSoundElem', text: '[语音]' }, ['forward', 'reply', 'delete']],
    ['merged records', { type: 'TIMRelayElem', text: '[聊天记录]' }, ['forward', 'reply', 'delete']],
    ['user card', custom({ type: 'zq_card', ver: 1, data: { userId: '9', nickname: 'n' } }), ['forward', 'reply', 'delete']],
    ['mini program', custom({ type: 'zq_mini_program', ver: 1, data: { title: 't', url: 'https://x' } }), ['forward', 'reply', 'delete']],
    ['red packet', custom({ type: 'zq_red_packet', data: { greeting: 'g' } }), ['forward', 'delete']],
    ['transfer', custom({ type: 'zq_transfer', data: { amountCents: 1 } }), ['forward', 'delete']],
    ['unknown custom card', custom({ type: 'zq_future_card', data: {} }), ['forward', 'reply', 'delete']],
    ['group tip', { type: 'TIMGroupTipElem', text: '小明加入了群聊' }, ['delete']],
  ])('%s', (_, kind, expected) => {
    expect(itemIds(text(kind))).toEqual(expected)
    // The user's own copy of the kind adds only the revoke.
    const own = itemIds(text({ ...kind, isSelf: true }))
    expect(own.filter((id) => id !== 'revoke')).toEqual(expected)
  })
})

describe('whether the menu opens', () => {
  it.each([
    ['plain text', text(), true],
    ['revoked', text({ isRevoked: true }), false],
    ['group tip', text({ type: 'TIMGroupTipElem' }), false],
    ['red packet', text({ type: 'TIMCustomElem', customData: '{"type":"zq_red_packet","data":{}}' }), false],
    ['business notice payload', text({ type: 'TIMCustomElem', customData: '{"schema":"sarvon.biz.notice.v1"}' }), false],
  ])('%s', (_, message, opens) => {
    expect(canOpenMessageMenu(message)).toBe(opens)
  })

  it.each([
    ['{"type":"ZQ_POLL"}', true],
    ['{"voteId":"1"}', true],
    ['{"poll_id":1}', true],
    ['本周投票', true],
    ['{"type":"card"}', false],
    ['not json', false],
  ])('vote detection of %s', (customData, vote) => {
    expect(isVoteMessage(text({ type: 'TIMCustomElem', customData }))).toBe(vote)
  })
})

describe('menu geometry and texts', () => {
  it('measures 16 + 38 per item + 13 per divider and stays 12 px inside the area', () => {
    const sections = [{ items: [1, 2] }, { items: [3] }]
    expect(menuHeight(sections)).toBe(16 + 38 * 3 + 13)
    const area = { left: 0, top: 0, right: 800, bottom: 600 }
    expect(menuPosition({ clientX: 100, clientY: 100 }, 200, area)).toEqual({ left: 104, top: 104 })
    expect(menuPosition({ clientX: 790, clientY: 590 }, 200, area)).toEqual({ left: 800 - 12 - 204, top: 600 - 12 - 200 })
  })

  it.each([
    [59, '不到 1 分钟'],
    [60, '1 分钟'],
    [3600, '1 小时'],
    [90_061, '1 天 1 小时'],
    [86_400 + 120, '1 天 2 分钟'],
  ])('mute duration of %i s', (seconds, label) => {
    expect(muteDurationText(seconds)).toBe(label)
  })
})
