// Chat media: the committed clips answer byte ranges as players and the codec check
// read them, and the link pages carry the Open Graph tags link cards read.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { describe, it } from 'node:test'
import { useStandin } from './support.mjs'

const served = useStandin()
const clip = readFileSync(new URL('../data/media/clip-hevc.mp4', import.meta.url))

describe('chat media', () => {
  it('serves a clip whole, by range, and refuses a range past its end', async () => {
    const whole = await fetch(`${served.origin}/media/clip-hevc.mp4`)
    assert.deepEqual([whole.status, whole.headers.get('content-type'), whole.headers.get('accept-ranges')], [200, 'video/mp4', 'bytes'])
    assert.ok(Buffer.from(await whole.arrayBuffer()).equals(clip))

    const head = await fetch(`${served.origin}/media/clip-hevc.mp4`, { headers: { Range: 'bytes=4-7' } })
    assert.deepEqual(
      [head.status, head.headers.get('content-range'), Buffer.from(await head.arrayBuffer()).toString('latin1')],
      [206, `bytes 4-7/${clip.length}`, 'ftyp'],
    )

    const past = await fetch(`${served.origin}/media/clip-hevc.mp4`, { headers: { Range: `bytes=${clip.length}-` } })
    assert.deepEqual([past.status, past.headers.get('content-range')], [416, `bytes */${clip.length}`])
  })

  it('serves link pages with their Open Graph tags', async () => {
    const page = await fetch(`${served.origin}/link-pages/weekend-cup`)
    const html = await page.text()
    assert.equal(page.headers.get('content-type'), 'text/html; charset=utf-8')
    assert.match(html, /<meta property="og:title" content="周末开黑杯 · 报名开启">/)
    assert.match(html, new RegExp(`<meta property="og:image" content="${served.origin}/media/photo-480x300.jpg">`))
  })
})
