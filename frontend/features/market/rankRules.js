// The provider ranking's rules: its metrics and periods, the podium, the count-up of a
// row's value text and the texts of empty and unranked rows.

export const RankMetric = Object.freeze([
  { id: 'orders', label: '接单榜' },
  { id: 'rating', label: '评分榜' },
])

export const RankPeriod = Object.freeze([
  { id: 'day', label: '日榜', span: '今天' },
  { id: 'week', label: '周榜', span: '本周' },
  { id: 'month', label: '月榜', span: '本月' },
])

export const RANK_HOVER_LIMIT = 5
export const RANK_SHEET_LIMIT = 50
export const RANK_NOTE = '统计口径：接单榜按完成单数，评分榜按平均分；数据来自平台成单与评价，不含刷单'

// Podium places in the order they stand, left to right.
export const PODIUM_PLACES = Object.freeze([
  { index: 1, medal: '🥈', tone: '#94A3B8', height: 64 },
  { index: 0, medal: '🥇', tone: '#F59E0B', height: 88 },
  { index: 2, medal: '🥉', tone: '#C2783C', height: 50 },
])
export const PODIUM_GROW_MS = 620
export const PODIUM_STAGGER_MS = 110
export const ROW_FADE_STAGGER_MS = 70
export const ROW_FADE_STAGGERED = 4

export const easeOutCubic = (t) => 1 - (1 - Math.min(1, Math.max(0, t))) ** 3

// The first three stand on a podium with three rows or more; reduced motion only stills it.
export const showsPodium = (rows) => Array.isArray(rows) && rows.length >= 3

// Rows split into the podium (in standing order) and the listed rest.
export function rankLayout(rows) {
  const list = Array.isArray(rows) ? rows : []
  if (!showsPodium(list)) return { podium: [], listed: list }
  return {
    podium: PODIUM_PLACES.map((place) => ({ ...place, row: list[place.index] })),
    listed: list.slice(3),
  }
}

// The delay of a listed row's fade: the first four staggered, the rest together.
export const rowFadeDelay = (position) => Math.min(position, ROW_FADE_STAGGERED) * ROW_FADE_STAGGER_MS

export const rankText = (rank) => (Number.isInteger(rank) && rank > 0 ? String(rank) : '·')

export function emptyRankText(period) {
  const span = RankPeriod.find((entry) => entry.id === period)?.span ?? '今天'
  return `${span}还没有榜单数据`
}

const NUMBER = /-?\d+(?:\.(\d+))?/

// The value text with its first number scaled by `progress` (0..1), its decimals kept;
// a text without a number stays as it is.
export function countUpText(valueText, progress) {
  const source = String(valueText ?? '')
  const match = NUMBER.exec(source)
  if (!match || progress >= 1) return source
  const decimals = match[1]?.length ?? 0
  const value = Number(match[0]) * Math.max(0, progress)
  return source.slice(0, match.index) + value.toFixed(decimals) + source.slice(match.index + match[0].length)
}
