import { describe, expect, it } from 'vitest'
import { canOpenMessageMenu, isVoteMessage, menuHeight, menuPosition, messageMenuSections, muteDurationText } from '../messageMenu.js'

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
