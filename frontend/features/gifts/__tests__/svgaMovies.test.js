// The SVGA player: loaded on first use, one parser, twelve movies kept, and the events.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { mount, unmountAll } from '../../../test/mount.js'
import SvgaPlayer from '../components/SvgaPlayer.vue'
import { VIDEO_CACHE_LIMIT, cachedMovieUrls, loadSvgaMovie, movieMetrics, resetSvgaMovies } from '../svgaMovies.js'

const fake = vi.hoisted(() => {
  const state = { parsers: 0, players: [], fail: new Set() }
  class Parser {
    constructor() {
      state.parsers += 1
    }
    load(url, ok, fail) {
      queueMicrotask(() => (state.fail.has(url) ? fail(new Error('bad movie')) : ok({ videoSize: { width: 300, height: 150 }, FPS: 20, frames: 60, url })))
    }
  }
  class Player {
    constructor(canvas) {
      this.canvas = canvas
      this.started = false
      state.players.push(this)
    }
    onFinished(callback) {
      this.finish = callback
    }
    setVideoItem(movie) {
      this.movie = movie
    }
    startAnimation() {
      this.started = true
    }
    stopAnimation() {}
    clear() {}
  }
  return { state, Parser, Player }
})
vi.mock('svgaplayerweb', () => ({ default: { Parser: fake.Parser, Player: fake.Player } }))

const flush = async () => {
  for (let i = 0; i < 6; i++) await new Promise((resolve) => setTimeout(resolve, 0))
  await nextTick()
}

afterEach(() => {
  unmountAll()
  resetSvgaMovies()
  fake.state.players.length = 0
  fake.state.fail.clear()
})

describe('svga movies', () => {
  it('keeps twelve movies, the oldest going first, and forgets a failed load', async () => {
    const urls = Array.from({ length: VIDEO_CACHE_LIMIT + 1 }, (_, i) => `https://api.quillo.test/${i}.svga`)
    await Promise.all(urls.map((url) => loadSvgaMovie(url)))
    expect(cachedMovieUrls()).toEqual(urls.slice(1))
    expect(fake.state.parsers).toBe(1)
    fake.state.fail.add('https://api.quillo.test/bad.svga')
    await expect(loadSvgaMovie('https://api.quillo.test/bad.svga')).rejects.toThrow('bad movie')
    expect(cachedMovieUrls()).not.toContain('https://api.quillo.test/bad.svga')
    await expect(loadSvgaMovie(' ')).rejects.toThrow()
  })

  it.each([
    [{ videoSize: { width: 300, height: 150 }, FPS: 20, frames: 60 }, 1, { aspectRatio: 2, durationMs: 3000 }],
    [{ videoSize: { width: 300, height: 150 }, FPS: 20, frames: 60 }, 3, { aspectRatio: 2, durationMs: 9000 }],
    [{ videoSize: { width: 300, height: 0 }, FPS: 0, frames: 60 }, 1, { aspectRatio: 1, durationMs: 0 }],
  ])('metrics of %j looped %i', (movie, loop, metrics) => expect(movieMetrics(movie, loop)).toEqual(metrics))

  it('plays on a canvas and reports loaded, then finished', async () => {
    const { events } = mount(SvgaPlayer, { url: 'https://api.quillo.test/a.svga' })
    await flush()
    expect(events).toEqual([['loaded', { aspectRatio: 2, durationMs: 3000 }]])
    const [player] = fake.state.players
    expect(player.started).toBe(true)
    expect(player.canvas.tagName).toBe('CANVAS')
    player.finish()
    expect(events.at(-1)).toEqual(['finished'])
  })

  it.each([
    ['a blank address', ''],
    ['a movie that fails', 'https://api.quillo.test/bad.svga'],
  ])('reports failed for %s', async (label, url) => {
    fake.state.fail.add('https://api.quillo.test/bad.svga')
    const { events } = mount(SvgaPlayer, { url })
    await flush()
    expect(events).toEqual([['failed']])
  })
})
