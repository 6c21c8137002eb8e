// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createForbiddenWordStore, matchesForbidden, normalizeForbiddenText, normalizedWords } from '../forbiddenWords.js'
import { firstUnreadTarget, locateInCache, pickAtReminder, showsFirstUnreadButton } from '../messageJumps.js'
import { arrivalAction, restoredScrollTop, shouldLoadOlder } from '../messageScroll.js'
import { createRevokedTextStore } from '../revokedTexts.js'
import { createMessageCache } from '../../stores/messageCache.js'

describe('forbidden words', () => {
  const words = normalizedWords(['微信', 'VX', ' qq ', ''])

  it.each([
    ['加我微信', true],
    ['加我 微 信', true],
    ['微-信：123', true],
    ['微\u3000信', true],
    ['ＶＸ号', true],
    ['Q Q', true],
    ['ｑｑ', true],
    ['微博见', false],
    ['', false],
  ])('%s', (value, matches) => {
    expect(matchesForbidden(value, words)).toBe(matches)
  })

  it('normalises full-width forms, case and everything but letters and digits', () => {
    expect(normalizeForbiddenText('Ａｂ１！ c\u3000D-2')).toBe('ab1cd2')
  })

  it.each([
    ['blanks of every kind', 'v x\t微\n信\u00a0号\u3000', 'vx微信号'],
    ['ASCII and Chinese punctuation', 'q.q,微-信：「号」。', 'qq微信号'],
    ['full-width letters and digits', 'ＷｅｉＸｉｎ１２３', 'weixin123'],
    ['full-width punctuation', '！＠＃ｖｘ＄％', 'vx'],
    ['emoji between the letters', 'v😀x', 'vx'],
    ['nothing', null, ''],
  ])('normal form: %s', (_, value, normal) => {
    expect(normalizeForbiddenText(value)).toBe(normal)
  })

  it('drops words that normalise to nothing, so punctuation alone matches no text', () => {
    expect(normalizedWords(['！！', ' \u3000', '--', 'Ｖ Ｘ', 'vx'])).toEqual(['vx'])
    expect(matchesForbidden('你好', normalizedWords(['！！', ' ']))).toBe(false)
    expect(matchesForbidden('！！', normalizedWords(['！！']))).toBe(false)
  })

  it('refreshes at most every 10 minutes, one fetch at a time, keeping the list on failure', async () => {
    let clock = 0
    const fetchWords = vi.fn(async (version) =>
      version === '' ? { version: '3', changed: true, words: [' 微信 ', ''], tip: '' } : { version: '3', changed: false, words: [], tip: '新提示' },
    )
    const store = createForbiddenWordStore({ fetchWords, now: () => clock })
    await Promise.all([store.refresh(), store.refresh()])
    expect(fetchWords).toHaveBeenCalledTimes(1)
    expect(store.words.value).toEqual(['微信'])
    expect(store.tip.value).toBe('请保持平台内沟通，谨防受骗，如有违规请')
    clock = 599_999
    await store.refresh()
    expect(fetchWords).toHaveBeenCalledTimes(1)
    clock = 600_000
    await store.refresh()
    expect(fetchWords).toHaveBeenLastCalledWith('3')
    expect(store.words.value).toEqual(['微信'])
    expect(store.tip.value).toBe('新提示')
    fetchWords.mockRejectedValueOnce(new Error('down'))
    clock = 1_300_000
    expect(await store.refresh()).toBe(false)
    expect(store.words.value).toEqual(['微信'])
  })

  it('judges a text anew once the words change', async () => {
    let answer = { changed: true, version: '1', words: ['微信'], tip: '' }
    let clock = 0
    const store = createForbiddenWordStore({ fetchWords: async () => answer, now: () => clock })
    await store.refresh()
    expect([store.matches('加我微信'), store.matches('加我qq'), store.matches('加我qq')]).toEqual([true, false, false])
    answer = { changed: true, version: '2', words: ['QQ'], tip: '' }
    clock = 600_000
    await store.refresh()
    expect([store.matches('加我微信'), store.matches('加我qq')]).toEqual([false, true])
  })
})

describe('revoked texts', () => {
  let stored
  const storage = {
    get: (key) => (key === 'active_user_id' ? '42' : stored.get(key)),
    set: (key, value) => stored.set(key, value),
    remove: (key) => stored.delete(key),
  }
  beforeEach(() => (stored = new Map()))

  it('keeps a text for 120 s after sending, across a reload, and removes the key when empty', () => {
    let clock = 1_000_000
    const first = createRevokedTextStore({ storage, now: () => clock })
    first.remember('m1', '原文', clock - 100_000)
    expect(JSON.parse(stored.get('im_revoked_texts_42'))).toEqual({ m1: { text: '原文', sentAt: 900_000 } })
    const restarted = createRevokedTextStore({ storage, now: () => clock })
    restarted.load()
    expect(restarted.textOf('m1')).toBe('原文')
    clock += 19_999
    expect(restarted.textOf('m1')).toBe('原文')
    clock += 1
    expect(restarted.textOf('m1')).toBe('')
    restarted.load()
    expect(stored.has('im_revoked_texts_42')).toBe(false)
  })

  it('reads a damaged entry as nothing', () => {
    stored.set('im_revoked_texts_42', '{broken')
    const store = createRevokedTextStore({ storage, now: () => 0 })
    store.load()
    expect(store.textOf('m1')).toBe('')
  })
})

describe('jumps', () => {
  const m = (id, sequence, isSelf = false) => ({ messageID: id, sequence, isSelf, timestampMs: sequence * 1000 })

  it.each([
    [10, false],
    [11, true],
  ])('first-unread button with %i unread: %s', (unread, shown) => {
    expect(showsFirstUnreadButton(unread)).toBe(shown)
  })

  it('takes the n-th newest message that is not own', () => {
    const list = [m('a', 1), m('b', 2), m('c', 3, true), m('d', 4), m('e', 5)]
    expect(firstUnreadTarget(list, 1).messageID).toBe('e')
    expect(firstUnreadTarget(list, 3).messageID).toBe('b')
    expect(firstUnreadTarget(list, 5)).toBeNull()
  })

  it.each([
    [[{ atType: 'at-all' }, { atType: 'at-me', sequence: 7 }], 'at-me', '有人@我'],
    [[{ atType: 'other' }, { atType: 'at-all' }], 'at-all', '@所有人'],
    [[{ atType: 'other' }], 'other', '有人@我'],
  ])('picks the "@" reminder of %j', (list, type, label) => {
    const picked = pickAtReminder(list)
    expect(picked.reminder.atType).toBe(type)
    expect(picked.label).toBe(label)
  })

  it('pages older history until the message is found, and stops when finished or superseded', async () => {
    const history = Array.from({ length: 30 }, (_, i) => ({ messageID: `h${i}`, conversationID: 'C2Cp' }))
    const chat = {
      getMessageList: vi.fn(async (id, cursor) => {
        const end = cursor ? history.findIndex((message) => message.messageID === cursor) : history.length
        const start = Math.max(0, end - 5)
        return { ok: true, list: history.slice(start, end), nextCursor: start > 0 ? history[start].messageID : '', finished: start === 0 }
      }),
    }
    const cache = createMessageCache({ chat })
    const found = await locateInCache(cache, 'C2Cp', (message) => message.messageID === 'h3')
    expect(found.messageID).toBe('h3')
    expect(chat.getMessageList).toHaveBeenCalledTimes(6)
    expect(await locateInCache(cache, 'C2Cp', (message) => message.messageID === 'missing')).toBeNull()
    let current = true
    const superseded = locateInCache(createMessageCache({ chat }), 'C2Cp', () => ((current = false), false), { isCurrent: () => current })
    expect(await superseded).toBeUndefined()
  })
})

describe('scroll rules', () => {
  const list = (...ids) => ids.map((id) => ({ messageID: id, isSelf: id.startsWith('me') }))

  it.each([
    ['peer message while reading older history', list('a'), list('a', 'b'), { stuck: false, distance: 400 }, { kind: 'prompt', added: 1 }],
    ['three at once while away', list('a'), list('a', 'b', 'c', 'd'), { stuck: false, distance: 400 }, { kind: 'prompt', added: 3 }],
    ['own message always scrolls', list('a'), list('a', 'me1'), { stuck: false, distance: 400 }, { kind: 'scroll' }],
    ['within 72 px of the end', list('a'), list('a', 'b'), { stuck: false, distance: 72 }, { kind: 'scroll' }],
    ['stuck', list('a'), list('a', 'b'), { stuck: true, distance: 0 }, { kind: 'scroll' }],
    ['older page in front is no arrival', list('b'), list('a', 'b'), { stuck: false, distance: 400 }, { kind: 'none' }],
    ['during a jump', list('a'), list('a', 'b'), { stuck: false, distance: 400, jumping: true }, { kind: 'none' }],
    // The cache cut as many rows above as arrived: the length stays, the end moved on.
    ['arrivals with the rows above cut, stuck', list('a', 'b', 'c'), list('c', 'd', 'e'), { stuck: true, distance: 0 }, { kind: 'scroll' }],
    ['arrivals with the rows above cut, away', list('a', 'b', 'c'), list('b', 'c', 'd'), { stuck: false, distance: 400 }, { kind: 'prompt', added: 1 }],
    ['the last message removed', list('a', 'b'), list('a'), { stuck: true, distance: 0 }, { kind: 'none' }],
  ])('%s', (_, previous, next, state, expected) => {
    expect(arrivalAction({ previous, next, loadingOlder: false, jumping: false, ...state })).toEqual(expected)
  })

  it('keeps the reading position after older messages were put in front', () => {
    expect(restoredScrollTop({ oldHeight: 2000, oldTop: 10, newHeight: 3200 })).toBe(1210)
  })

  it.each([
    [{ scrollTop: 48 }, true],
    [{ scrollTop: 49 }, false],
    [{ scrollTop: 0, loadingOlder: true }, false],
    [{ scrollTop: 0, olderFailed: true }, false],
    [{ scrollTop: 0, finished: true }, false],
    [{ scrollTop: 0, pending: true }, false],
  ])('older page wanted at %j: %s', (state, wanted) => {
    expect(shouldLoadOlder({ loading: false, loadingOlder: false, olderFailed: false, finished: false, pending: false, ...state })).toBe(wanted)
  })
})
