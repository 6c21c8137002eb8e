// Picture re-encoding and video metadata in a real browser: the attachment modules run
// unbundled in Chromium (served from the source tree through request interception, no
// shell and no port), so the canvas, image and video elements are the real ones.
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { extname, join, normalize } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { chromium } from 'playwright-core'
import { CHROMIUM, PAGE_ORIGIN, REPO_ROOT, scaled } from './harness.mjs'

const FRONTEND = join(REPO_ROOT, 'frontend')
const TYPES = { '.js': 'text/javascript', '.html': 'text/html' }

describe('attachments in Chromium', { timeout: scaled(90_000) }, () => {
  let browser
  let page

  before(async () => {
    browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox', '--disable-gpu', '--no-first-run'] })
    page = await browser.newPage()
    await page.route(`${PAGE_ORIGIN}/**`, async (route) => {
      const path = new URL(route.request().url()).pathname
      if (path === '/') return route.fulfill({ contentType: 'text/html', body: '<!doctype html><body></body>' })
      const file = normalize(join(FRONTEND, path))
      if (!file.startsWith(FRONTEND)) return route.fulfill({ status: 404 })
      try {
        return route.fulfill({ contentType: TYPES[extname(file)] ?? 'application/octet-stream', body: await readFile(file) })
      } catch {
        return route.fulfill({ status: 404 })
      }
    })
    await page.goto(`${PAGE_ORIGIN}/`)
  })
  after(() => browser?.close())

  it('turns a 25 MiB PNG of 6000 x 3000 into a 2560 x 1280 JPEG over white, and sends a GIF as it is', async () => {
    const result = await page.evaluate(async () => {
      const attachments = await import('/session/chat/attachments/index.js')
      // A transparent picture with a red block in the middle, padded past 20 MiB after its
      // end chunk (decoders stop there), so it decodes at its own size.
      const canvas = document.createElement('canvas')
      canvas.width = 6000
      canvas.height = 3000
      const context = canvas.getContext('2d')
      context.fillStyle = '#ff0000'
      context.fillRect(2000, 1000, 2000, 1000)
      const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'))
      const padding = new Uint8Array(25 * 1024 * 1024 - png.size)
      const file = new File([png, padding], 'wide.png', { type: 'image/png' })
      const prepared = await attachments.prepareImageMessageAsset({ file, sourcePath: 'C:\\wide.png' })

      const decoded = await attachments.imageCodec.decode(URL.createObjectURL(prepared.file), 12000)
      const probe = document.createElement('canvas')
      probe.width = decoded.naturalWidth
      probe.height = decoded.naturalHeight
      const probeContext = probe.getContext('2d')
      probeContext.drawImage(decoded, 0, 0)
      const pixel = (x, y) => [...probeContext.getImageData(x, y, 1, 1).data.slice(0, 3)]

      const gifBytes = Uint8Array.from(atob('R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs='), (c) => c.charCodeAt(0))
      const gif = new File([gifBytes, new Uint8Array(21 * 1024 * 1024)], 'anim.gif', { type: 'image/gif' })
      const gifPrepared = await attachments.prepareImageMessageAsset({ file: gif, sourcePath: 'C:\\anim.gif' })
      return {
        name: prepared.fileName,
        type: prepared.file.type,
        size: prepared.fileSize,
        width: prepared.imageWidth,
        height: prepared.imageHeight,
        sourcePath: prepared.sourcePath,
        decoded: [decoded.naturalWidth, decoded.naturalHeight],
        corner: pixel(5, 5),
        middle: pixel(1280, 640),
        gif: [gifPrepared.file === gif, gifPrepared.fileName, gifPrepared.imageWidth, gifPrepared.sourcePath],
      }
    })
    assert.deepEqual([result.name, result.type, result.width, result.height, result.sourcePath], ['wide.jpg', 'image/jpeg', 2560, 1280, ''])
    assert.deepEqual(result.decoded, [2560, 1280])
    assert.ok(result.size > 0 && result.size < 20 * 1024 * 1024, `JPEG of ${result.size} bytes`)
    const near = (actual, expected) => actual.every((value, i) => Math.abs(value - expected[i]) <= 8)
    assert.ok(near(result.corner, [255, 255, 255]), `transparent corner became ${result.corner}`)
    assert.ok(near(result.middle, [255, 0, 0]), `red middle became ${result.middle}`)
    assert.deepEqual(result.gif, [true, 'anim.gif', 1, 'C:\\anim.gif'])
  })

  it('refuses what does not decode as a picture, and times out a video without metadata', async () => {
    const result = await page.evaluate(async () => {
      const attachments = await import('/session/chat/attachments/index.js')
      const outcome = (promise) =>
        promise.then(
          () => 'accepted',
          (error) => error.message,
        )
      return {
        picture: await outcome(attachments.prepareImageMessageAsset({ file: new File(['not a picture'], 'fake.png', { type: 'image/png' }) })),
        video: await outcome(attachments.prepareVideoMessageAsset({ file: new File(['not a video'], 'fake.mp4', { type: 'video/mp4' }) })),
        leftOver: document.querySelectorAll('video').length,
      }
    })
    assert.deepEqual(result, { picture: '暂不支持该图片格式，请换一张再发', video: 'wait loadedmetadata failed', leftOver: 0 })
  })
})
