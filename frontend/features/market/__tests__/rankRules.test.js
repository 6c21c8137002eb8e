// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { countUpText, easeOutCubic, emptyRankText, rankLayout, rankText, rowFadeDelay } from '../rankRules.js'

const rows = (n) => Array.from({ length: n }, (_, i) => ({ rank: i + 1, publicUserId: `p${i + 1}` }))

describe('the ranking podium', () => {
  it.each([
    [0, 0, 0],
    [2, 0, 2],
    [3, 3, 0],
    [5, 3, 2],
  ])('%i rows: %i on the podium, %i listed', (count, podium, listed) => {
    const layout = rankLayout(rows(count))
    expect(layout.podium).toHaveLength(podium)
    expect(layout.listed).toHaveLength(listed)
  })

  it('stands second, first, third with their medals and heights', () => {
    const { podium, listed } = rankLayout(rows(4), false)
    expect(podium.map((place) => [place.row.rank, place.medal, place.height])).toEqual([
      [2, '🥈', 64],
      [1, '🥇', 88],
      [3, '🥉', 50],
    ])
    expect(listed.map((row) => row.rank)).toEqual([4])
  })

  it('staggers only the first four listed rows', () => {
    expect([0, 1, 3, 4, 9].map(rowFadeDelay)).toEqual([0, 70, 210, 280, 280])
  })
})

describe('a ranked value counting up', () => {
  it.each([
    ['128', 0.5, '64'],
    ['4.86', 0.5, '2.43'],
    ['4.9分', 0, '0.0分'],
    ['完成 40 单', 0.25, '完成 10 单'],
    ['4.86', 1, '4.86'],
    ['暂无', 0.5, '暂无'],
    ['', 0.5, ''],
  ])('%j at %f reads %j', (text, progress, shown) => {
    expect(countUpText(text, progress)).toBe(shown)
  })

  it('eases out cubically and holds its ends', () => {
    expect([-1, 0, 0.5, 1, 2].map(easeOutCubic)).toEqual([0, 0, 0.875, 1, 1])
  })
})

describe('ranking texts', () => {
  it.each([
    ['day', '今天还没有榜单数据'],
    ['week', '本周还没有榜单数据'],
    ['month', '本月还没有榜单数据'],
  ])('empty %s', (period, shown) => expect(emptyRankText(period)).toBe(shown))

  it.each([
    [1, '1'],
    [0, '·'],
    [null, '·'],
  ])('rank %j shows %j', (rank, shown) => expect(rankText(rank)).toBe(shown))
})
