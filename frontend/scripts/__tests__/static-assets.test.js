import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { dirname, join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it, vi } from 'vitest'

const FRONTEND = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const PUBLIC = join(FRONTEND, 'public')
const read = (path) => readFileSync(join(PUBLIC, path))

function png(bytes) {
  expect(bytes.subarray(1, 4).toString('ascii')).toBe('PNG')
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), depth: bytes[24], colourType: bytes[25] }
}
const RGB = 2
const INDEXED = 3
const RGBA = 6

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory() ? filesUnder(join(dir, entry.name)) : [join(dir, entry.name)]))
}

const EMOJI_IDS = [
  ...['001', '002', '003', '004', '005', '006', '0061'],
  ...Array.from({ length: 86 }, (_, i) => String(i + 7).padStart(3, '0')).filter((id) => id !== '062'),
]

// The page's own rule: the id is the run of letters and digits between "72-72/" and ".png" at the end.
const emojiId = (entry) => /72-72\/([A-Za-z0-9]+)\.png$/.exec(entry)?.[1]

describe('entry page', () => {
  it('mounts into a lone #app, which shows the loading sign until then, and names an icon that exists', () => {
    const doc = new DOMParser().parseFromString(readFileSync(join(FRONTEND, 'index.html'), 'utf8'), 'text/html')
    expect(doc.documentElement.lang).toBe('zh-CN')
    expect([...doc.body.children].map((el) => el.id)).toEqual(['app'])
    expect(doc.querySelector('#app > [role="status"]')?.textContent).toBe('正在加载…')
    const icon = doc.querySelector('link[rel="icon"]')
    expect(icon.getAttribute('type')).toBe('image/png')
    for (const href of [icon.getAttribute('href'), doc.querySelector('meta[property="og:image"]').content]) {
      expect(existsSync(join(PUBLIC, href))).toBe(true)
    }
  })
})

describe('fonts', () => {
  it.each(['fonts/AlimamaFangYuanTiVF-Thin.woff2', 'fonts/PingFang-Medium.woff2'])('%s is WOFF2', (path) => {
    expect(read(path).subarray(0, 4).toString('ascii')).toBe('wOF2')
  })
})

describe('message sounds', () => {
  it.each([
    ['msg_sound_1.wav', 22050, 1.02],
    ['msg_sound_4.wav', 48000, 1.152],
    ['msg_sound_5.wav', 44100, 0.964],
    ['msg_sound_6.wav', 22050, 0.794],
    ['msg_sound_7.wav', 11025, 1.587],
    ['msg_sound_8.wav', 11025, 0.454],
  ])('%s is 16-bit stereo PCM at %i Hz lasting %f s', (file, rate, seconds) => {
    const wav = read(`audio/${file}`)
    expect(wav.toString('ascii', 0, 4) + wav.toString('ascii', 8, 16)).toBe('RIFFWAVEfmt ')
    expect({ format: wav.readUInt16LE(20), channels: wav.readUInt16LE(22), rate: wav.readUInt32LE(24), bits: wav.readUInt16LE(34) }).toEqual({
      format: 1,
      channels: 2,
      rate,
      bits: 16,
    })
    expect(wav.toString('ascii', 36, 40)).toBe('data')
    const frames = wav.readUInt32LE(40) / 4
    expect(Math.abs(frames / rate - seconds)).toBeLessThan(0.001)
    expect(wav.length).toBe(44 + frames * 4)
  })

  it.each(['msg_sound_2.mp3', 'msg_sound_3.mp3'])('%s starts with an MPEG audio frame', (file) => {
    const mp3 = read(`audio/${file}`)
    // 11 sync bits, MPEG-1 layer III
    expect(mp3[0]).toBe(0xff)
    expect(mp3[1] & 0xfe).toBe(0xfa)
  })
})

describe('vector animations', () => {
  const table = [
    ['loader.json', 800, 29.97, 81],
    ['notifications.json', 512, 30, 120],
    ['cute_tiger.json', 1400, 30, 181],
    ['warning_triangle.json', 150, 30, 72],
  ]

  it.each(table)('%s has the canvas, rate and length of its use, and no images', (file, size, fr, frames) => {
    const data = JSON.parse(read(`lottie/${file}`))
    for (const key of ['v', 'fr', 'ip', 'op', 'w', 'h', 'layers']) expect(data).toHaveProperty(key)
    expect({ w: data.w, h: data.h, fr: data.fr, frames: data.op - data.ip }).toEqual({ w: size, h: size, fr, frames })
    expect(data.layers.length).toBeGreaterThan(0)
    expect(data.layers.every((layer) => layer.ty !== 2)).toBe(true) // 2: image layer
    expect(data.assets ?? []).toEqual([])
  })

  it.each(table)('%s plays in lottie-web with the SVG renderer', async (file, size, fr, frames) => {
    // lottie-web asks for a 2D context when it loads; happy-dom has none.
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ fillRect() {}, measureText: () => ({ width: 0 }) })
    const { default: lottie } = await import('lottie-web')
    const container = document.createElement('div')
    document.body.append(container)
    const animation = lottie.loadAnimation({
      container,
      renderer: 'svg',
      loop: false,
      autoplay: false,
      animationData: JSON.parse(read(`lottie/${file}`)),
    })
    try {
      expect(animation.totalFrames).toBe(frames)
      for (const frame of [0, Math.floor(frames / 3), frames - 1]) animation.goToAndStop(frame, true)
      expect(animation.currentFrame).toBe(frames - 1)
      expect(container.querySelectorAll('svg path').length).toBeGreaterThan(0)
    } finally {
      animation.destroy()
      container.remove()
      vi.restoreAllMocks()
    }
  })
})

describe('built-in emoji', () => {
  const dir = 'emoji_default/72-72'
  const text = read(`${dir}/index.json`).toString('utf8')
  const index = JSON.parse(text)

  it('index lists the 92 ids in order, two-space indented with CR LF line ends', () => {
    expect(index.map(emojiId)).toEqual(EMOJI_IDS)
    expect(EMOJI_IDS).toHaveLength(92)
    expect(EMOJI_IDS).not.toContain('062')
    expect(index.every((entry, i) => entry === `assets/emoji_default/72-72/${EMOJI_IDS[i]}.png`)).toBe(true)
    expect(text).toBe(JSON.stringify(index, null, 2).replace(/\n/g, '\r\n'))
  })

  it('an entry that does not end in 72-72/{id}.png gives no id', () => {
    expect(['assets/emoji_default/72-72/001.gif', 'assets/emoji_default/36-36/001.png', '72-72/0-1.png', ''].map(emojiId)).toEqual([
      undefined,
      undefined,
      undefined,
      undefined,
    ])
  })

  it('every id the index names is a 72 by 72 8-bit indexed PNG, and there are no others', () => {
    for (const id of EMOJI_IDS) {
      expect(png(read(`${dir}/${id}.png`)), id).toEqual({ width: 72, height: 72, depth: 8, colourType: INDEXED })
    }
    expect(readdirSync(join(PUBLIC, dir)).sort()).toEqual([...EMOJI_IDS.map((id) => `${id}.png`), 'index.json'].sort())
  })
})

describe('pictures', () => {
  it.each(['default', 'neon', 'sakura', 'arena', 'starrail', 'cyber', 'snow', 'ocean', 'rain', 'pixel', 'gold'])(
    'provider cover %s is a 430 by 280 SVG on a full-size gradient',
    (id) => {
      const svg = new DOMParser().parseFromString(read(`provider_covers/${id}.svg`).toString('utf8'), 'image/svg+xml')
      const root = svg.documentElement
      expect(root.getAttribute('viewBox')).toBe('0 0 430 280')
      const background = root.querySelector('rect')
      expect([background.getAttribute('width'), background.getAttribute('height')]).toEqual(['430', '280'])
      const gradient = /^url\(#(.+)\)$/.exec(background.getAttribute('fill'))[1]
      expect(root.querySelector(`linearGradient[id="${gradient}"], radialGradient[id="${gradient}"]`)).not.toBeNull()
    },
  )

  it.each([
    ['public/favicon.png', 64, RGBA],
    ['assets/brand-mark.png', 1024, RGBA],
    ['assets/service-coaching.png', 192, RGB],
    ['assets/service-companion.png', 192, RGB],
  ])('%s is %i pixels square, colour type %i', (path, size, colourType) => {
    const bytes = readFileSync(join(FRONTEND, path))
    expect(png(bytes)).toEqual({ width: size, height: size, depth: 8, colourType })
    if (path.startsWith('assets/')) {
      // Vite inlines imports under 4 KiB as data URLs; these must stay files of the build.
      expect(bytes.length).toBeGreaterThan(4096)
    }
  })
})

describe('asset record', () => {
  it('ASSETS.md names every file under public/ and assets/', () => {
    const record = readFileSync(join(PUBLIC, 'ASSETS.md'), 'utf8')
    const files = [...filesUnder(PUBLIC), ...filesUnder(join(FRONTEND, 'assets'))]
      .map((path) => relative(FRONTEND, path).split('\\').join('/'))
      .filter((path) => path !== 'public/ASSETS.md')
    // Emoji are recorded as one group.
    const missing = files.filter((path) => !path.startsWith('public/emoji_default/72-72/') && !record.includes(path))
    expect(missing).toEqual([])
    expect(record).toContain('public/emoji_default/72-72/')
  })
})
