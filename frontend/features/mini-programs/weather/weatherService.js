// The weather widget's data: asked with the widget id, kept for 120 seconds ("刷新"
// bypasses that), one request at a time. The last good snapshot stays when a later
// request fails; the panel shows the error only while it has none.
import { reactive } from 'vue'
import { AppConfig } from '../../../app/runtimeConfig.js'
import { WeatherTexts, parseWeather } from './weatherRecords.js'

export const WEATHER_MAX_AGE_MS = 120_000
const WIDGET_ID = /^[A-Za-z0-9-]{36}$/

const defaultSettings = () => ({ baseUrl: AppConfig.weatherBaseUrl, iconBaseUrl: AppConfig.weatherIconBaseUrl, widgetId: AppConfig.weatherWidgetId })

export function createWeatherService({ fetch = (...args) => globalThis.fetch(...args), settings = defaultSettings, now = () => Date.now() } = {}) {
  const state = reactive({ snapshot: null, loading: false, error: '', loadedAt: null })
  let running = null

  async function ask() {
    const { baseUrl, widgetId } = settings()
    if (!baseUrl || !WIDGET_ID.test(widgetId)) throw new Error(WeatherTexts.fallback)
    const query = new URLSearchParams({ unit: 'c', language: 'zh-Hans', detected: 'zh-cn' })
    let response
    try {
      response = await fetch(`${baseUrl}/api/weather/${widgetId}?${query}`, { headers: { Accept: 'application/json' }, referrerPolicy: 'no-referrer' })
    } catch {
      throw new Error(WeatherTexts.fallback)
    }
    if (!response.ok) throw new Error(WeatherTexts.status(response.status))
    let body
    try {
      body = await response.json()
    } catch {
      throw new Error(WeatherTexts.notObject)
    }
    return parseWeather(body)
  }

  function load({ force = false } = {}) {
    if (running) return running
    if (!force && state.snapshot && now() - state.loadedAt < WEATHER_MAX_AGE_MS) return Promise.resolve(state.snapshot)
    state.loading = true
    running = ask()
      .then(
        (snapshot) => {
          Object.assign(state, { snapshot, loadedAt: now(), error: '' })
          return snapshot
        },
        (error) => {
          state.error = error?.message || WeatherTexts.fallback
          throw error
        },
      )
      .finally(() => {
        state.loading = false
        running = null
      })
    return running
  }

  return { state, load, iconBaseUrl: () => settings().iconBaseUrl }
}

export const weatherService = createWeatherService()
