// The stand-in's seeded SVGA movie read by the real player package, as a reward would
// load it (the package reads movies over XMLHttpRequest; the request is answered here).
import { afterEach, describe, expect, it, vi } from 'vitest'
import { SVGA_FPS, SVGA_FRAMES, SVGA_SIZE, rocketMovie } from '../../../../standin/areas/gifts/svga.mjs'
import { loadSvgaMovie, movieMetrics, resetSvgaMovies } from '../svgaMovies.js'

const URL_OF_MOVIE = 'https://api.quillo.test/gift-assets/rocket.svga'

class ServedRequest {
  open(method, url) {
    this.url = url
  }
  send() {
    const bytes = this.url === URL_OF_MOVIE ? rocketMovie() : Buffer.from('not a movie')
    this.response = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)
    queueMicrotask(() => this.onload?.())
  }
}

afterEach(() => {
  vi.unstubAllGlobals()
  resetSvgaMovies()
})

describe('seeded SVGA movie', () => {
  it('parses with the player package and reports its size, frame rate and frames', async () => {
    vi.stubGlobal('XMLHttpRequest', ServedRequest)
    const movie = await loadSvgaMovie(URL_OF_MOVIE)
    expect(movie.videoSize).toEqual({ width: SVGA_SIZE, height: SVGA_SIZE })
    expect([movie.FPS, movie.frames]).toEqual([SVGA_FPS, SVGA_FRAMES])
    expect(movie.sprites).toHaveLength(4)
    expect(movie.sprites[0].frames).toHaveLength(SVGA_FRAMES)
    expect(movieMetrics(movie, 1)).toEqual({ aspectRatio: 1, durationMs: 2000 })
  })

  it('fails on bytes that are no movie', async () => {
    vi.stubGlobal('XMLHttpRequest', ServedRequest)
    await expect(loadSvgaMovie('https://api.quillo.test/gift-assets/other.svga')).rejects.toBeDefined()
  })
})
