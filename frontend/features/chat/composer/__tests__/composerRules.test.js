// @vitest-environment node
// The composer's small rules: send keys, the mention list and labels, quick phrase
// variables and the slash list, what blocks writing, and the reply reference.
import { describe, expect, it } from 'vitest'
import { canMentionAll, mentionLabelFor, mentionOptions, mentionQuery } from '../mentions.js'
import { fillNotice, fillQuickPhrase, phraseChoice, phraseImageName, slashItems, slashQuery } from '../quickPhrases.js'
import { replyCloudData } from '../replyReference.js'
import { sendKeyAction, sendKeyHint } from '../sendKeys.js'
import { isMuteRunning, writingBlockReason } from '../writingBlock.js'

describe('send keys', () => {
  const key = (mods = {}) => ({ key: 'Enter', ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, isComposing: false, ...mods })
  it.each([
    ['Enter', 'windows', {}, 'send'],
    ['Enter', 'windows', { shiftKey: true }, 'newline'],
    ['Enter', 'windows', { ctrlKey: true }, 'newline'],
    ['Enter', 'macos', { metaKey: true }, 'newline'],
    ['Enter', 'windows', { isComposing: true }, null],
    ['Enter', 'windows', { keyCode: 229 }, null],
    ['Ctrl+Enter', 'windows', {}, 'newline'],
    ['Ctrl+Enter', 'windows', { shiftKey: true }, 'newline'],
    ['Ctrl+Enter', 'windows', { ctrlKey: true }, 'send'],
    ['Ctrl+Enter', 'macos', { ctrlKey: true }, 'newline'],
    ['Ctrl+Enter', 'macos', { metaKey: true }, 'send'],
    ['something else', 'windows', {}, 'send'],
  ])('%s on %s with %o: %s', (shortcut, platform, mods, expected) => {
    expect(sendKeyAction(key(mods), shortcut, platform)).toBe(expected)
  })

  it('ignores other keys and words the hint by platform', () => {
    expect(sendKeyAction({ key: 'a' }, 'Enter', 'windows')).toBeNull()
    expect(sendKeyHint('Enter', 'windows')).toBe('Enter 发送 · Ctrl + Enter 换行')
    expect(sendKeyHint('Ctrl+Enter', 'macos')).toBe('⌘ + Enter 发送 · Enter 换行')
  })
})

describe('mentions', () => {
  it.each([
    ['@', ''],
    ['hi @xiao', 'xiao'],
    ['line\n@a', 'a'],
    ['mail@a', null],
    ['@a b', null],
    ['@a@b', null],
    ['no at', null],
  ])('the query of "%s" is %s', (before, query) => {
    expect(mentionQuery(before)).toBe(query)
  })

  const members = [
    { userID: 'me', nick: '我自己' },
    { userID: 'u10', nick: 'bob', nameCard: '阿宝' },
    { userID: 'u2', nick: 'Alice' },
    { userID: 'u3', nick: '', nameCard: '' },
    { userID: 'u11', nick: 'item 10' },
    { userID: 'u12', nick: 'item 9' },
  ]

  it('lists members but the user, labelled, filtered, sorted by the Chinese collation with numbers by value', () => {
    const options = mentionOptions(members, { selfId: 'me' })
    expect(options.map((option) => option.label)).toEqual(['阿宝', 'Alice', 'item 9', 'item 10', 'u3'])
    expect(options.find((option) => option.userId === 'u10').subtitle).toBe('bob')
    expect(mentionOptions(members, { query: 'BOB' }).map((option) => option.userId)).toEqual(['u10'])
  })

  it('offers 所有人 first to owners and admins only, for matching queries', () => {
    expect(mentionOptions(members, { mayMentionAll: true })[0]).toMatchObject({ userId: 'all', label: '所有人', subtitle: '通知群内所有成员' })
    expect(mentionOptions(members, { query: '所', mayMentionAll: true })[0]?.userId).toBe('all')
    expect(mentionOptions(members, { query: 'al', mayMentionAll: true })[0]?.userId).toBe('all')
    expect(mentionOptions(members, { query: 'bob', mayMentionAll: true }).some((option) => option.all)).toBe(false)
    expect(mentionOptions(members, { mayMentionAll: false }).some((option) => option.all)).toBe(false)
    expect([canMentionAll('Owner'), canMentionAll('Admin'), canMentionAll('Member'), canMentionAll('')]).toEqual([true, true, false, false])
  })

  it('labels a second member of the same name with the last four characters of the id, refuses repeats and the 31st', () => {
    const existing = [{ userId: 'user-0001', label: '小明' }]
    expect(mentionLabelFor({ userId: 'user-7788', label: '小明' }, existing)).toBe('小明(7788)')
    expect(() => mentionLabelFor({ userId: 'user-0001', label: '小明' }, existing)).toThrow('已添加该提醒')
    const thirty = Array.from({ length: 30 }, (_, i) => ({ userId: `u${i}`, label: `n${i}` }))
    expect(() => mentionLabelFor({ userId: 'u99', label: 'x' }, thirty)).toThrow('一次最多提醒 30 人')
    expect(mentionLabelFor({ userId: 'u99', label: '' }, [])).toBe('群成员')
  })

  const present = (...entries) => entries.map(([userId, label]) => ({ userId, label }))
  it.each([
    ['a name nobody has yet', '小明', present(['u-0002', '小红']), '小明'],
    ['a name already mentioned', '小明', present(['u-0002', '小明']), '小明(7788)'],
    ['a name already mentioned with its suffix', '小明', present(['u-0002', '小明(0002)']), '小明(7788)'],
    ['a third member of that name', '小明', present(['u-0002', '小明'], ['u-0003', '小明(0003)']), '小明(7788)'],
    ['a longer name that starts alike', '小明', present(['u-0002', '小明明']), '小明'],
    ['a shorter name inside the new one', '小明明', present(['u-0002', '小明']), '小明明'],
    ['blanks around the same name', ' 小明 ', present(['u-0002', '小明']), '小明(7788)'],
    ['a member named like everyone', '所有人', present(['all', '所有人']), '所有人(7788)'],
  ])('labels %s', (_, label, existing, expected) => {
    expect(mentionLabelFor({ userId: 'u-7788', label }, existing)).toBe(expected)
  })

  it('lists members of the same name side by side, in id order', () => {
    const alike = [
      { userID: 'u9', nick: '小明' },
      { userID: 'u1', nick: '小明' },
      { userID: 'u5', nick: '小明明' },
    ]
    expect(mentionOptions(alike, { query: '小明' }).map((option) => [option.label, option.userId])).toEqual([
      ['小明', 'u1'],
      ['小明', 'u9'],
      ['小明明', 'u5'],
    ])
  })
})

describe('quick phrases', () => {
  const context = { variables: { 对方昵称: '小红', 我的昵称: '' }, variableNames: ['对方昵称', '我的昵称', '订单号', '游戏'] }

  it.each([
    ['{对方昵称}你好', '小红你好', []],
    ['{我的昵称}来了，{订单号}', '{我的昵称}来了，{订单号}', ['我的昵称', '订单号']],
    ['{未知变量}不替换', '{未知变量}不替换', []],
    ['{对方昵称}{对方昵称}', '小红小红', []],
    ['{订单号}{订单号}', '{订单号}{订单号}', ['订单号']],
    ['{九个汉字的变量名称啊}', '{九个汉字的变量名称啊}', []],
  ])('fills "%s"', (content, text, missing) => {
    expect(fillQuickPhrase(content, context)).toEqual({ text, missing })
  })

  it.each([
    ['/abc', 'abc'],
    ['/', ''],
    [`/${'a'.repeat(20)}`, 'a'.repeat(20)],
    [`/${'a'.repeat(21)}`, null],
    ['/a\nb', null],
    ['abc', null],
    [`/${'😀'.repeat(20)}`, '😀'.repeat(20)],
    [`/${'😀'.repeat(21)}`, null],
    [' /abc', null],
    ['a/b', null],
    ['//', '/'],
  ])('the slash query of %j is %j', (draft, query) => {
    expect(slashQuery(draft)).toBe(query)
  })

  const listed = (id, content) => ({ id, content, imageUrls: [] })
  it.each([
    ['no query', '', ['p1', 'p2', 'p3']],
    ['blanks only', '  ', ['p1', 'p2', 'p3']],
    ['any case', 'HELLO', ['p2']],
    ['the filled value', '小红', ['p1']],
    ['the variable as written', '对方昵称', []],
    ['no phrase', '没有', []],
  ])('the slash list for %s', (_, query, ids) => {
    const panel = {
      roles: [{ roleType: 'A', label: '玩家', personal: [], platform: [listed('p1', '{对方昵称}好'), listed('p2', 'Hello 你好'), listed('p3', '在吗')] }],
    }
    const items = slashItems(panel, query, context)
    expect(items.map((item) => item.phrase.id)).toEqual(ids)
    expect(items.every((item) => item.tag === '')).toBe(true)
  })

  it('fills instead of sending when a variable has no value, and says why', () => {
    const choice = phraseChoice({ content: '{对方昵称}你好{订单号}', imageUrls: ['http://x/a.png'] }, { variables: {} })
    expect(choice).toEqual({
      action: 'fill',
      text: '{对方昵称}你好{订单号}',
      notice: '对方昵称、订单号无法自动填写，请修改后发送；图片未发送，直接点这条快捷语可连同图片一起发',
    })
    expect(phraseChoice({ content: '{对方昵称}你好', imageUrls: [] }, context)).toEqual({ action: 'send', text: '小红你好', images: [] })
    expect(phraseChoice({ content: '', imageUrls: ['u'] }, context)).toEqual({ action: 'send', text: '', images: ['u'] })
    expect(phraseChoice({ content: 'ok' }, context, { fill: true })).toEqual({ action: 'fill', text: 'ok', notice: null })
    expect(fillNotice({})).toBeNull()
  })

  it('lists every role personal first, distinct, matching on the filled text, at most 30', () => {
    const phrase = (id, content) => ({ id, content, imageUrls: [] })
    const panel = {
      roles: [
        { roleType: 'A', label: '玩家', personal: [phrase('1', '我的一句')], platform: [phrase('p', '{对方昵称}好')] },
        { roleType: 'B', label: '大神', personal: [], platform: [phrase('p', '重复'), ...Array.from({ length: 40 }, (_, i) => phrase(`b${i}`, `好${i}`))] },
      ],
    }
    const items = slashItems(panel, '', context)
    expect(items).toHaveLength(30)
    expect(items.slice(0, 2).map((item) => [item.phrase.id, item.tag])).toEqual([
      ['1', '我的·玩家'],
      ['p', '玩家'],
    ])
    expect(slashItems(panel, '小红', context).map((item) => item.phrase.id)).toEqual(['p'])
    expect(phraseImageName('http://h/files/9/%E5%9B%BE.png?x=1', 0)).toBe('图.png')
    expect(phraseImageName('http://h/', 1)).toBe('quick-phrase-2.jpg')
  })
})

describe('what blocks writing', () => {
  const now = 1_700_000_000_000
  it.each([
    [now + 60_000, true],
    [now - 60_000, false],
    [Math.floor(now / 1000) + 60, true],
    [Math.floor(now / 1000) - 60, false],
    [600, true],
    [0, false],
    [-5, false],
    ['soon', false],
  ])('a mute time of %s runs: %s', (value, running) => {
    expect(isMuteRunning(value, now)).toBe(running)
  })

  it.each([
    [{ kind: 'c2c', official: true }, '官方账号仅用于发送通知，无法回复'],
    [{ kind: 'c2c', peerBlocked: true }, '你已将对方加入黑名单'],
    [{ kind: 'group', dismissed: true }, '群聊已解散或你已被移出，无法发送消息'],
    [{ kind: 'group', muteAllMembers: true, role: 'Member' }, '当前群已开启全员禁言'],
    [{ kind: 'group', muteAllMembers: true, role: 'Admin' }, ''],
    [{ kind: 'group', selfMuteTime: now + 1000 }, '你已被禁言，暂时无法发言'],
    [{ kind: 'group' }, ''],
  ])('%o: %j', (facts, reason) => {
    expect(writingBlockReason(facts, now)).toBe(reason)
  })
})

describe('the reply reference', () => {
  it('writes the quoted message as the bubbles read it back', () => {
    const message = {
      type: 'TIMTextElem',
      text: `\n${'长'.repeat(130)}\n第二行`,
      isSelf: false,
      kind: 'c2c',
      from: 'u2',
      messageID: 'm1',
      sdkMessage: { ID: 'sdk-1' },
      timestampMs: 1_700_000_000_999,
    }
    const reply = JSON.parse(replyCloudData(message, { peerTitle: '小红' })).messageReply
    expect(reply).toMatchObject({ messageID: 'sdk-1', messageSender: '小红', messageType: 1, version: 1 })
    expect(JSON.parse(reply.messageAbstract)).toEqual({ summary: '长'.repeat(120), elemType: 1, timestamp: 1_700_000_000 })
    const own = JSON.parse(replyCloudData({ type: 'TIMVideoFileElem', videoSecond: 7, isSelf: true }, {})).messageReply
    expect([own.messageSender, own.messageType, JSON.parse(own.messageAbstract).summary]).toEqual(['我', 5, '视频 7s'])
  })
})
