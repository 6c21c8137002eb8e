// The smoke suites' X desktop: Xvfb with its screen kept as a file, xdotool, an XEmbed
// system tray (Debian's trayer), the screen read as RGB rows and written as PNG, and the
// tray icon found by its colours.
import assert from 'node:assert/strict'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { deflateSync } from 'node:zlib'
import { onPath, run, start, waitFor } from './process.mjs'

// The tray icon: an orange and a violet rounded bar on transparent.
export const iconColors = { orange: [0xff, 0x8a, 0x1f], violet: [0x8b, 0x5c, 0xf6] }
const colorTolerance = 24
export const minPixelsPerColor = 20

// Xvfb on a free display, its screen kept under `home`/framebuffer; pushed onto `children`
// for the caller to stop. Answers the display, the environment of programs on it and a
// reader of the screen.
// The display number is drawn from a high range rather than the first free one: another
// server on the machine that is going away from a low number it held can still remove
// that number's socket after a new server took it over. A number in use makes Xvfb exit,
// and the next one is tried; -displayfd reports once the server accepts clients.
export async function startXvfb(home, children, { size = '1024x768', env = process.env } = {}) {
  const framebuffer = join(home, 'framebuffer')
  mkdirSync(framebuffer, { recursive: true })
  let xvfb = null
  let display = null
  for (let attempt = 0; attempt < 8 && !display; attempt++) {
    const number = 100 + Math.floor(Math.random() * 30000)
    xvfb = start('Xvfb', [`:${number}`, '-displayfd', '3', '-screen', '0', `${size}x24`, '-fbdir', framebuffer, '-nolisten', 'tcp'], env, ['pipe'])
    children.push(xvfb)
    let displayText = ''
    xvfb.stdio[3].on('data', (d) => (displayText += d))
    const server = xvfb
    const reported = await waitFor(
      'Xvfb to report its display',
      () => (/^\d+\n/.test(displayText) ? `:${displayText.trim()}` : server.exitCode !== null || server.signalCode !== null ? 'exited' : undefined),
      15_000,
      () => server.output,
    )
    if (reported !== 'exited') display = reported
  }
  assert.ok(display, `Xvfb did not start on any display tried: ${xvfb.output}`)
  const [width, height] = size.split('x').map(Number)
  return {
    display,
    width,
    height,
    env: { ...env, DISPLAY: display, GDK_BACKEND: 'x11' },
    readScreen: () => readXwd(join(framebuffer, 'Xvfb_screen0')),
  }
}

// xdotool on the display of `env`; a missing xdotool fails the test with the package to install.
export function xdotoolOn(env) {
  return async (...args) => {
    const result = await run('xdotool', args, env)
    assert.notEqual(result.code, -1, `xdotool could not run (apt-get install xdotool): ${result.stderr}`)
    return result
  }
}

export const windowIds = (result) => result.stdout.split(/\s+/).filter(Boolean)

export async function windowGeometry(xdotool, id) {
  const { stdout } = await xdotool('getwindowgeometry', '--shell', id)
  const geometry = Object.fromEntries(
    stdout
      .split('\n')
      .filter(Boolean)
      .map((line) => line.split('=')),
  )
  return { x: +geometry.X, y: +geometry.Y, width: +geometry.WIDTH, height: +geometry.HEIGHT }
}

export const trayerMissing = !onPath('trayer') && 'trayer (an XEmbed system tray) is not installed: apt-get install trayer'

export const exactly = (text) => `^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`

// The viewable windows titled `title`, the tray icon left out: it is named by its tooltip,
// which is the product's name too, and is never wider than the tray is high.
export async function viewableWindowsTitled(xdotool, title) {
  const ids = windowIds(await xdotool('search', '--onlyvisible', '--name', exactly(title)))
  const wide = await Promise.all(ids.map(async (id) => (await windowGeometry(xdotool, id)).width > 64))
  return ids.filter((_, i) => wide[i])
}

// trayer along the top edge, right-aligned: answers its panel's window id.
export async function startTrayer(env, xdotool, children) {
  const trayer = start('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '32'], env)
  children.push(trayer)
  return waitFor(
    'the trayer panel to be mapped',
    async () => windowIds(await xdotool('search', '--onlyvisible', '--class', '^trayer$'))[0],
    15_000,
    () => trayer.output,
  )
}

// The icon's pixels inside the tray's area of the screen: the panel's area, the screen and
// where the icon is (its colours' counts and centre).
export async function trayIconOnScreen(xdotool, panel, readScreen, details = () => '') {
  let area = null
  let found = null
  let screen = null
  await waitFor(
    'the tray icon in the tray',
    async () => {
      // The panel grows when an icon docks: read its geometry on every try.
      area = await windowGeometry(xdotool, panel)
      screen = readScreen()
      found = findIcon(screen, area)
      return iconShown(found)
    },
    20_000,
    () => `tray ${JSON.stringify(area)}, icon pixels ${JSON.stringify(found?.counts)}\n${details()}`,
  )
  return { area, screen, ...found }
}

export const iconShown = (found) => Object.values(found.counts).every((count) => count >= minPixelsPerColor)

// Xvfb's -fbdir keeps the screen as an XWD file; this reads it as RGB rows.
export function readXwd(path) {
  const bytes = readFileSync(path)
  const field = (i) => bytes.readUInt32BE(i * 4)
  const headerSize = field(0)
  const [width, height, byteOrder, bitsPerPixel, bytesPerLine] = [field(4), field(5), field(7), field(11), field(12)]
  const masks = [field(14), field(15), field(16)]
  const colorCount = field(19)
  assert.equal(bitsPerPixel, 32, 'the screen is expected at 32 bits per pixel')
  const [r, g, b] = masks
  const [rs, gs, bs] = masks.map((mask) => Math.log2(mask & -mask))
  const start = headerSize + colorCount * 12
  const rgb = Buffer.alloc(width * height * 3)
  // Polls read the screen many times a second: a DataView over the file, no per-pixel calls.
  const pixels = new DataView(bytes.buffer, bytes.byteOffset, bytes.length)
  const little = byteOrder === 0
  let out = 0
  for (let y = 0; y < height; y++) {
    const row = start + y * bytesPerLine
    for (let x = 0; x < width; x++) {
      const value = pixels.getUint32(row + x * 4, little)
      rgb[out++] = ((value & r) >>> rs) & 0xff
      rgb[out++] = ((value & g) >>> gs) & 0xff
      rgb[out++] = ((value & b) >>> bs) & 0xff
    }
  }
  return { width, height, rgb }
}

// The part of `screen` inside `rect` (cut to the screen).
export function cropScreen(screen, rect) {
  const left = Math.max(0, rect.x)
  const top = Math.max(0, rect.y)
  const width = Math.min(screen.width, rect.x + rect.width) - left
  const height = Math.min(screen.height, rect.y + rect.height) - top
  const rgb = Buffer.alloc(width * height * 3)
  for (let y = 0; y < height; y++) screen.rgb.copy(rgb, y * width * 3, ((top + y) * screen.width + left) * 3, ((top + y) * screen.width + left + width) * 3)
  return { width, height, rgb }
}

const crcTable = Uint32Array.from({ length: 256 }, (_, n) => {
  let c = n
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1
  return c >>> 0
})

function crc32(bytes) {
  let c = 0xffffffff
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8)
  return (c ^ 0xffffffff) >>> 0
}

// A PNG file's picture size.
export function pngSize(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('binary'), '\x89PNG\r\n\x1a\n', 'not a PNG')
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) }
}

export function encodePng({ width, height, rgb }) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data])
    const length = Buffer.alloc(4)
    length.writeUInt32BE(data.length)
    const crc = Buffer.alloc(4)
    crc.writeUInt32BE(crc32(body))
    return Buffer.concat([length, body, crc])
  }
  const header = Buffer.alloc(13)
  header.writeUInt32BE(width, 0)
  header.writeUInt32BE(height, 4)
  header.set([8, 2, 0, 0, 0], 8) // 8-bit RGB
  const raw = Buffer.alloc(height * (width * 3 + 1))
  for (let y = 0; y < height; y++) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3)
  return Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', header), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))])
}

// The icon's colours inside `area`: pixel counts per colour and the bounding box of them all.
export function findIcon(screen, area) {
  const counts = Object.fromEntries(Object.keys(iconColors).map((name) => [name, 0]))
  const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity }
  for (let y = Math.max(0, area.y); y < Math.min(screen.height, area.y + area.height); y++) {
    for (let x = Math.max(0, area.x); x < Math.min(screen.width, area.x + area.width); x++) {
      const at = (y * screen.width + x) * 3
      for (const [name, color] of Object.entries(iconColors)) {
        if (!color.every((value, c) => Math.abs(screen.rgb[at + c] - value) <= colorTolerance)) continue
        counts[name]++
        Object.assign(box, {
          left: Math.min(box.left, x),
          top: Math.min(box.top, y),
          right: Math.max(box.right, x),
          bottom: Math.max(box.bottom, y),
        })
      }
    }
  }
  return { counts, centre: { x: Math.round((box.left + box.right) / 2), y: Math.round((box.top + box.bottom) / 2) } }
}

// The top-level windows' life as the X server reports it (xev on the root window): every
// create, configure, map and unmap in order, pushed onto `children` for the caller to stop.
// Answers once xev is listening (a property it sets on the root comes back) so that nothing
// a program started afterwards does is missed; `events()` parses what arrived so far.
export async function watchToplevels(env, children) {
  const xev = start('xev', ['-root', '-event', 'substructure', '-event', 'property'], env)
  children.push(xev)
  const marker = `_QUILLO_SMOKE_${process.pid}`
  await waitFor(
    'xev to listen on the root window',
    async () => {
      assert.ok(xev.exitCode === null && xev.signalCode === null, `xev could not run (apt-get install x11-utils): ${xev.output}`)
      await run('xprop', ['-root', '-f', marker, '8s', '-set', marker, 'ready'], env)
      return xev.output.includes(`(${marker})`)
    },
    15_000,
    () => xev.output,
  )
  return { events: () => toplevelEvents(xev.output), output: () => xev.output }
}

const geometryText = /\((-?\d+),(-?\d+)\), width (\d+), height (\d+)/

export function toplevelEvents(text) {
  const events = []
  for (const block of text.split(/\n\s*\n/)) {
    const type = { CreateNotify: 'create', ConfigureNotify: 'configure', MapNotify: 'map', UnmapNotify: 'unmap' }[block.match(/^\s*(\w+) event,/)?.[1]]
    // The second "window" of a block is the top-level window itself; the first is the root.
    const window = [...block.matchAll(/window (0x[0-9a-f]+)/g)][1]?.[1]
    if (!type || !window) continue
    const event = { type, window: Number.parseInt(window, 16) }
    const geometry = block.match(geometryText)
    if (geometry) Object.assign(event, { x: +geometry[1], y: +geometry[2], width: +geometry[3], height: +geometry[4] })
    events.push(event)
  }
  return events
}

// The places and sizes window `id` was shown at, in order, from its events: its geometry
// whenever it was mapped or changed while mapped. `now` is its last geometry and whether
// it is mapped.
export function shownGeometries(events, id) {
  const shown = []
  let geometry = null
  let mapped = false
  for (const event of events) {
    if (event.window !== id) continue
    if (event.type === 'unmap') mapped = false
    else if (event.type === 'map') mapped = true
    else geometry = { x: event.x, y: event.y, width: event.width, height: event.height }
    if (mapped && event.type !== 'unmap') shown.push(geometry)
  }
  return { shown, now: { ...geometry, mapped } }
}

// Where `image` has marks inside `rect` (text, icons, lines: a pixel whose colour differs
// sharply from its right or lower neighbour; a smooth gradient has none): their count and
// bounding box.
export function marksIn(image, rect, contrast = 48) {
  const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity }
  let count = 0
  const { rgb, width } = image
  const differs = (here, there) =>
    Math.abs(rgb[here] - rgb[there]) > contrast || Math.abs(rgb[here + 1] - rgb[there + 1]) > contrast || Math.abs(rgb[here + 2] - rgb[there + 2]) > contrast
  for (let y = Math.max(0, rect.y); y < Math.min(image.height - 1, rect.y + rect.height); y++) {
    for (let x = Math.max(0, rect.x); x < Math.min(width - 1, rect.x + rect.width); x++) {
      const here = (y * width + x) * 3
      if (!differs(here, here + 3) && !differs(here, here + width * 3)) continue
      count++
      if (x < box.left) box.left = x
      if (y < box.top) box.top = y
      if (x > box.right) box.right = x
      if (y > box.bottom) box.bottom = y
    }
  }
  return { count, box }
}
