// The weather widget: its answer read into the panel's snapshot, temperatures, gradients
// and icon paths, the service's errors, cache and last good snapshot.
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick, reactive } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import WeatherMiniAppPanel from '../components/WeatherMiniAppPanel.vue'
import { WeatherTexts, parseWeather, temperatureText, weatherGradient, weatherIconUrl } from '../weather/weatherRecords.js'
import { WEATHER_MAX_AGE_MS, createWeatherService } from '../weather/weatherService.js'

const WIDGET = 'a'.repeat(8) + '-bbbb-cccc-dddd-' + 'e'.repeat(12)
const answer = {
  success: true,
  results: [
    {
      UIType: 'main',
      data: [
        {
          location: '上海',
          text: '多云',
          code: { now: '4' },
          temperature: 28,
          today: { low: '24', high: '31°' },
          sun: { rise: '05:12' },
          alarms: [{ title: '高温' }, 'x'],
        },
      ],
    },
    {
      UIType: 'chart',
      data: [
        {
          xAxis: '周一',
          yAxis: [{ data: '30' }, { data: '22' }],
          content: [
            [{ type: 'text', text: '晴' }],
            [
              { type: 'icon', code: '0' },
              { type: 'icon', code: '9' },
            ],
          ],
        },
        'junk',
      ],
    },
    {
      UIType: 'carousel',
      data: [
        {
          header: '紫 外 线',
          content: [
            { type: 'icon', code: '1' },
            { type: 'text', text: '强', suffix: '级' },
          ],
        },
        { header: '穿衣', content: ['短袖'] },
        { header: '洗车指数', content: [{ type: 'icon', code: '2' }] },
        { header: '空气质量', content: ['良'] },
      ],
    },
    { data: [{}] },
  ],
}

describe('weather parsing', () => {
  it('reads the main block, the chart and the index carousels', () => {
    const snapshot = parseWeather(answer)
    expect(snapshot.main).toMatchObject({ location: '上海', text: '多云', code: '4', temperature: '28', low: '24', high: '31°', sunrise: '05:12', sunset: '' })
    expect(snapshot.main.alarms).toEqual([{ title: '高温', type: '', level: '', description: '', pubDate: '' }])
    expect(snapshot.forecast).toEqual([{ label: '周一', high: '30', low: '22', icon: '0' }])
    expect(snapshot.indices).toEqual([
      { header: '紫 外 线', value: '强级', icon: '1' },
      { header: '穿衣', value: '短袖', icon: '' },
      { header: '洗车指数', value: '', icon: '2' },
    ])
  })

  it('names an unknown main text', () => {
    expect(parseWeather({ success: true, results: [{ UIType: 'main', data: [{}] }] }).main.text).toBe('未知')
  })

  it.each([
    [['x'], WeatherTexts.notObject],
    [{ success: 'true', results: [{}] }, WeatherTexts.failed],
    [{ success: true }, WeatherTexts.noResults],
    [{ success: true, results: [] }, WeatherTexts.noResults],
  ])('refuses %j', (body, message) => {
    expect(() => parseWeather(body)).toThrow(message)
  })

  it.each([
    ['28', '28°'],
    [28, '28°'],
    ['31°', '31°'],
    ['-3', '-3°'],
    ['', '--'],
    [null, '--'],
  ])('shows temperature %j as %s', (value, shown) => {
    expect(temperatureText(value)).toBe(shown)
  })

  it.each([
    ['0', '#4fa7ff', '#2c74ff'],
    ['3', '#4fa7ff', '#2c74ff'],
    ['4', '#6b87a8', '#4a5f7a'],
    ['9', '#6b87a8', '#4a5f7a'],
    ['10', '#576a7f', '#3b4859'],
    ['18', '#576a7f', '#3b4859'],
    ['25', '#90a4ae', '#546e7a'],
    ['31', '#8d8d8d', '#424242'],
    ['32', '#4a5f7a', '#111827'],
    ['99', '#4a5f7a', '#111827'],
    ['', '#4fa7ff', '#2c74ff'],
    ['雨', '#4fa7ff', '#2c74ff'],
  ])('paints code %j from %s to %s', (code, from, to) => {
    expect(weatherGradient(code)).toBe(`linear-gradient(135deg, ${from}, ${to})`)
  })

  it.each([
    ['4', 'https://icons.example/widget2/assets/img/chameleon/56/4.svg'],
    ['W10a', 'https://icons.example/widget2/assets/img/chameleon/56/W10a.svg'],
    ['../../x', ''],
    ['4.svg?x=', ''],
    ['a/b', ''],
    ['', ''],
  ])('icon code %j', (code, url) => {
    expect(weatherIconUrl('https://icons.example', code)).toBe(url)
  })
})

describe('weather service', () => {
  function serviceWith(replies) {
    const asked = []
    let clock = 0
    const service = createWeatherService({
      settings: () => ({ baseUrl: 'https://w.example', iconBaseUrl: '', widgetId: WIDGET }),
      now: () => clock,
      fetch: async (url, init) => {
        asked.push([url, init.headers.Accept])
        const reply = replies.shift()
        if (reply instanceof Error) throw reply
        return { ok: reply.status === 200, status: reply.status, json: async () => (typeof reply.body === 'string' ? JSON.parse(reply.body) : reply.body) }
      },
    })
    return { service, asked, tick: (ms) => (clock += ms) }
  }

  it.each([
    [{ status: 503 }, '天气接口请求失败（503）'],
    [{ status: 200, body: 'not json' }, WeatherTexts.notObject],
    [{ status: 200, body: { success: false } }, WeatherTexts.failed],
    [new TypeError('Failed to fetch'), WeatherTexts.fallback],
  ])('says what failed: %j', async (reply, message) => {
    const { service } = serviceWith([reply])
    await expect(service.load()).rejects.toThrow(message)
    expect(service.state).toMatchObject({ snapshot: null, error: message, loading: false })
  })

  it('asks with the widget id and query, keeps the answer 120 s and the last good snapshot', async () => {
    const { service, asked, tick } = serviceWith([{ status: 200, body: answer }, { status: 500 }, { status: 200, body: answer }])
    const first = await service.load()
    expect(asked).toEqual([[`https://w.example/api/weather/${WIDGET}?unit=c&language=zh-Hans&detected=zh-cn`, 'application/json']])
    tick(WEATHER_MAX_AGE_MS - 1)
    await service.load()
    expect(asked).toHaveLength(1)
    await expect(service.load({ force: true })).rejects.toThrow('天气接口请求失败（500）')
    expect(service.state.snapshot).toEqual(first)
    tick(1)
    await service.load()
    expect([asked.length, service.state.error]).toEqual([3, ''])
  })

  it('asks nothing without a widget id of 36 characters', async () => {
    const { service, asked } = serviceWith([])
    const broken = createWeatherService({ settings: () => ({ baseUrl: 'https://w.example', widgetId: 'short' }), fetch: service.load })
    await expect(broken.load()).rejects.toThrow(WeatherTexts.fallback)
    expect(asked).toEqual([])
  })
})

// The widget's words reach the panel as text, whatever they hold.
describe('the weather panel', () => {
  afterEach(unmountAll)

  it('shows the place, condition, forecast, alarms and indices as text', async () => {
    const HOSTILE = '<img src=x onerror="window.__hit=1">'
    const main = { ...answer.results[0].data[0], location: HOSTILE, text: HOSTILE, alarms: [{ title: HOSTILE }] }
    const chart = { ...answer.results[1], data: [{ ...answer.results[1].data[0], xAxis: HOSTILE }] }
    const carousel = { UIType: 'carousel', data: [{ header: `穿衣${HOSTILE}`, content: [HOSTILE] }] }
    const service = {
      state: reactive({ snapshot: parseWeather({ success: true, results: [{ UIType: 'main', data: [main] }, chart, carousel] }), loading: false, error: '' }),
      load: async () => {},
      iconBaseUrl: () => 'https://weather.test',
    }
    const { root } = mount(WeatherMiniAppPanel, { service })
    await nextTick()
    expect(root.querySelector('img[onerror], [onerror]')).toBeNull()
    expect([...root.querySelectorAll('img')].every((img) => img.getAttribute('src').startsWith('https://weather.test/'))).toBe(true)
    expect(root.querySelector('[data-testid="weather-location"]').textContent).toBe(HOSTILE)
    // The place, the condition, a forecast day, an alarm, an index's name and value.
    expect(root.textContent.split(HOSTILE).length - 1).toBe(6)
  })
})
