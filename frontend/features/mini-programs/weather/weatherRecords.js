// The weather widget's answer read into what the panel shows. Every value is text the
// panel prints as text; an icon code enters the icon path only as letters and digits.
import { isPlainObject } from '../../../api/payload.js'
import { text } from '../../../api/envelope.js'

export const WeatherTexts = Object.freeze({
  status: (status) => `天气接口请求失败（${status}）`,
  notObject: '天气接口返回格式异常',
  failed: '天气接口请求失败',
  noResults: '天气接口 results 为空',
  fallback: '天气加载失败，请稍后重试',
})

export const ICON_PATH = '/widget2/assets/img/chameleon/56/'
const ICON_CODE = /^[A-Za-z0-9]+$/
const INDEX_WORDS = ['指数', '紫外线', '洗车', '穿衣', '感冒', '运动', '旅游']

const list = (value) => (Array.isArray(value) ? value : [])
const objectsOf = (value) => list(value).filter(isPlainObject)
const at = (value, key) => (isPlainObject(value) ? value[key] : undefined)

export function weatherIconUrl(base, code) {
  const value = text(code)
  return base && ICON_CODE.test(value) ? `${base}${ICON_PATH}${value}.svg` : ''
}

// "--" for nothing, "°" added unless already there.
export function temperatureText(value) {
  const shown = text(value)
  if (!shown) return '--'
  return shown.endsWith('°') ? shown : `${shown}°`
}

const GRADIENTS = [
  [3, '#4fa7ff', '#2c74ff'],
  [9, '#6b87a8', '#4a5f7a'],
  [18, '#576a7f', '#3b4859'],
  [25, '#90a4ae', '#546e7a'],
  [31, '#8d8d8d', '#424242'],
  [Infinity, '#4a5f7a', '#111827'],
]

// The hero's background by weather code; a code that is no number counts as clear.
export function weatherGradient(code) {
  const value = text(code)
  const number = /^\d+$/.test(value) ? Number(value) : 0
  const [, from, to] = GRADIENTS.find(([limit]) => number <= limit)
  return `linear-gradient(135deg, ${from}, ${to})`
}

const isIcon = (entry) => isPlainObject(entry) && text(entry.type) === 'icon'

// The first icon entry's code among a content list (or a list of lists).
function firstIconCode(content) {
  for (const entry of list(content).flatMap((item) => (Array.isArray(item) ? item : [item]))) if (isIcon(entry)) return text(entry.code)
  return ''
}

function firstTextValue(content) {
  for (const entry of list(content)) {
    if (typeof entry === 'string' || typeof entry === 'number') return text(entry)
    if (isPlainObject(entry) && !isIcon(entry) && text(entry.text)) return `${text(entry.text)}${text(entry.suffix)}`
  }
  return ''
}

function block(raw) {
  const size = list(raw.size)
  return { type: text(raw.UIType) || 'unknown', data: objectsOf(raw.data), size: [Number(size[0]) || 3, Number(size[1]) || 1] }
}

function mainOf(item) {
  if (!item) return null
  return {
    location: text(item.location),
    updateAt: text(item.updateAt),
    text: text(item.text) || '未知',
    code: text(at(item.code, 'now')),
    temperature: text(item.temperature),
    low: text(at(item.today, 'low')),
    high: text(at(item.today, 'high')),
    sunrise: text(at(item.sun, 'rise')),
    sunset: text(at(item.sun, 'set')),
    suggestion: text(item.suggestion),
    alarms: objectsOf(item.alarms).map((alarm) => ({
      title: text(alarm.title),
      type: text(alarm.type),
      level: text(alarm.level),
      description: text(alarm.description),
      pubDate: text(alarm.pubDate),
    })),
  }
}

// The answer's body (already a JSON object) as a snapshot; throws the widget's errors.
export function parseWeather(body) {
  if (!isPlainObject(body)) throw new Error(WeatherTexts.notObject)
  if (body.success !== true) throw new Error(WeatherTexts.failed)
  const blocks = objectsOf(body.results).map(block)
  if (!Array.isArray(body.results) || body.results.length === 0) throw new Error(WeatherTexts.noResults)
  const ofType = (type) => blocks.filter((entry) => entry.type === type)
  return {
    main: mainOf(ofType('main')[0]?.data[0]),
    forecast: ofType('chart').flatMap((chart) =>
      chart.data.map((item) => ({
        label: text(item.xAxis),
        high: text(at(list(item.yAxis)[0], 'data')),
        low: text(at(list(item.yAxis)[1], 'data')),
        icon: firstIconCode(item.content),
      })),
    ),
    indices: ofType('carousel').flatMap((carousel) =>
      carousel.data
        .filter((item) => INDEX_WORDS.some((word) => text(item.header).replace(/\s+/g, '').includes(word)))
        .map((item) => ({ header: text(item.header), value: firstTextValue(item.content), icon: firstIconCode(item.content) })),
    ),
  }
}
