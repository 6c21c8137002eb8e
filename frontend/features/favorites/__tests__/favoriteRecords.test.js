// @vitest-environment node
// What a favourite reads as: summaries by type, copy states, copy texts, voice bars and
// the time formats.
import { describe, expect, it } from 'vitest'
import { favoriteRecord as keptFavorite } from '../../chat/composables/messageActions.js'
import { copyStateLabel, copyText, favoriteNote, favoriteRecord, favoriteSummary, favoriteTime, senderName, voiceBars } from '../favoriteRecords.js'

const record = (fields) => favoriteRecord({ id: 1, ...fields })

describe('favourite records', () => {
  it.each([
    ['the kept summary wins', { elemType: 3, summary: '风景' }, '风景'],
    ['text', { elemType: 1, textContent: ' 你好 ' }, '你好'],
    ['blank text', { elemType: 1 }, '文本'],
    ['picture', { elemType: 3 }, '图片'],
    ['voice rounds its seconds', { elemType: 4, duration: 6.6 }, '语音 7″'],
    ['video', { elemType: 5, duration: 12 }, '视频 12s'],
    ['file by name', { elemType: 6, fileName: '报告.pdf' }, '报告.pdf'],
    ['file without name', { elemType: 6 }, '文件'],
    ['place', { elemType: 7, locationDesc: '西湖' }, '西湖'],
    ['place unknown', { elemType: 7 }, '位置'],
    ['other type', { elemType: 9 }, '消息'],
  ])('summary: %s', (_, fields, expected) => {
    expect(favoriteSummary(record(fields))).toBe(expected)
  })

  it('keeps and shows a file name without its direction override', () => {
    const name = '2024报价单\u202Efdp.exe'
    const kept = keptFavorite({ type: 'TIMFileElem', messageID: 'm', from: 'u', fileName: name, fileSize: 9 })
    expect([kept.summary, kept.fileName]).toEqual(['2024报价单fdp.exe', '2024报价单fdp.exe'])
    // Kept raw by another client: shown the same way.
    const shown = record({ elemType: 6, fileName: name, summary: name })
    expect([favoriteSummary(shown), favoriteNote(shown), copyText(shown), shown.fileName]).toEqual(Array(4).fill('2024报价单fdp.exe'))
  })

  it.each([
    [{ elemType: 3, transferStatus: '0' }, '转存中'],
    [{ elemType: 6, transferStatus: '2' }, '转存失败'],
    [{ elemType: 4, transferStatus: '1' }, '已转存'],
    [{ elemType: 5 }, '已转存'],
    [{ elemType: 1, transferStatus: '2' }, ''],
  ])('copy state of %o is "%s"', (fields, expected) => {
    expect(copyStateLabel(record(fields))).toBe(expected)
  })

  it.each([
    [{ elemType: 1, textContent: '正文', summary: '摘要' }, '正文'],
    [{ elemType: 1, summary: '摘要' }, '摘要'],
    [{ elemType: 1 }, '该收藏没有可展示的文本内容'],
    [{ elemType: 7 }, '位置收藏'],
    [{ elemType: 6, summary: 's' }, 's'],
    [{ elemType: 6 }, '文件收藏'],
    [{ elemType: 3 }, ''],
  ])('copy text of %o', (fields, expected) => {
    expect(copyText(record(fields))).toBe(expected)
  })

  it.each([
    [0, 9],
    [1, 10],
    [5, 10],
    [6, 11],
    [50, 19],
    [500, 19],
    [-3, 9],
  ])('a %s s voice has %s bars in the repeating heights', (seconds, count) => {
    const bars = voiceBars(seconds)
    expect(bars).toHaveLength(count)
    expect(bars.slice(0, 9)).toEqual([5, 10, 14, 18, 12, 16, 9, 5, 10])
  })

  it.each([
    ['this year', new Date(2026, 2, 4, 7, 5).getTime(), '03-04 07:05'],
    ['an earlier year', new Date(2024, 11, 31, 23, 59).getTime(), '2024-12-31 23:59'],
    ['no time', 0, ''],
  ])('time %s', (_, ms, expected) => {
    expect(favoriteTime(ms, new Date(2026, 11, 15, 12, 0).getTime())).toBe(expected)
  })

  it('reads a creation time in seconds, milliseconds or as a date text', () => {
    const at = new Date(2026, 0, 2, 3, 4, 5).getTime()
    for (const createTime of [at / 1000, at, '2026-01-02 03:04:05']) expect(record({ createTime }).createdAt).toBe(at)
  })

  it.each([
    ['the chat nick', '阿星', { fromName: '旧名', fromUserId: 'u1' }, '阿星'],
    ['the kept name', '', { fromName: '旧名', fromUserId: 'u1' }, '旧名'],
    ['the id', '', { fromUserId: 'u1' }, 'u1'],
    ['nobody', '', {}, '未知用户'],
  ])('sender: %s', (_, nick, fields, expected) => {
    expect(senderName(record(fields), nick)).toBe(expected)
  })
})
