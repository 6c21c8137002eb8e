// @vitest-environment node
// The global search's pure rules: history, message hits and their pieces.
import { describe, expect, it } from 'vitest'
import { groupHits, highlightPieces, hitSnippet, mergeHits, messageMatches } from '../messageHits.js'
import { SEARCH_HISTORY_MAX, addKeyword } from '../searchHistory.js'

describe('search history', () => {
  const ten = Array.from({ length: SEARCH_HISTORY_MAX }, (_, i) => `k${i}`)
  it.each([
    ['a new keyword goes first', ['a', 'b'], 'c', ['c', 'a', 'b']],
    ['one differing only in case moves to the front as typed', ['a', 'Dota', 'b'], 'dOTA', ['dOTA', 'a', 'b']],
    ['blanks are trimmed, a blank adds nothing', ['a'], '   ', ['a']],
    ['at most ten are kept', ten, 'new', ['new', ...ten.slice(0, 9)]],
  ])('%s', (_, list, keyword, want) => {
    expect(addKeyword(list, keyword)).toEqual(want)
  })
})

describe('message hits', () => {
  const message = (messageID, text, timestampMs, extra = {}) => ({ messageID, text, timestampMs, ...extra })
  it.each([
    ['plain text, any case', message('1', 'Hello World', 1), 'world', true],
    ['an emoji token is a blank, blanks collapse', message('1', '开[e:smile]黑  吧', 1), '开 黑 吧', true],
    ['the token text itself is no hit', message('1', '[e:smile]', 1), 'smile', false],
    ['a file name', message('1', '', 1, { fileName: '战绩.png' }), '战绩', true],
    ['a translation', message('1', 'hola', 1, { translatedText: '你好' }), '你好', true],
    ['a blank keyword finds nothing', message('1', 'x', 1), ' ', false],
  ])('%s', (_, msg, keyword, want) => {
    expect(messageMatches(msg, keyword)).toBe(want)
  })

  it('merges answers by conversation and message id, newest first, dropping non-matches', () => {
    const hits = new Map()
    mergeHits(hits, [{ conversationID: 'C2Ca', messageList: [message('1', '上分', 10), message('2', 'nothing', 30)] }], '上分')
    const merged = mergeHits(
      hits,
      [
        { conversationID: 'C2Ca', messageList: [message('1', '上分', 10)] },
        { conversationID: 'GROUPg', messageList: [message('1', '一起上分', 20)] },
      ],
      '上分',
    )
    expect(merged.map((hit) => `${hit.conversationID}/${hit.message.messageID}`)).toEqual(['GROUPg/1', 'C2Ca/1'])
    expect(
      groupHits([...merged, { conversationID: 'GROUPg', message: message('3', '上分', 5) }]).map((group) => [group.conversationID, group.hits.length]),
    ).toEqual([
      ['GROUPg', 2],
      ['C2Ca', 1],
    ])
  })

  it.each([
    ['emoji tokens read "[表情]"', { text: '好[e:smile]' }, '好[表情]'],
    ['an empty message reads "[消息]"', { text: '' }, '[消息]'],
    ['a file shows its name', { text: '', fileName: 'a.zip' }, 'a.zip'],
  ])('snippet: %s', (_, msg, want) => {
    expect(hitSnippet(msg)).toBe(want)
  })

  it('builds highlights from text pieces, markup staying text', () => {
    expect(highlightPieces('<b>Go</b> go GO', 'go')).toEqual([
      { text: '<b>', hit: false },
      { text: 'Go', hit: true },
      { text: '</b> ', hit: false },
      { text: 'go', hit: true },
      { text: ' ', hit: false },
      { text: 'GO', hit: true },
    ])
    expect(highlightPieces('abc', '')).toEqual([{ text: 'abc', hit: false }])
  })
})
