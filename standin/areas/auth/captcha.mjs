// The image captcha: a random 4-digit code drawn into a PNG, kept per uuid until it is
// checked once or expires. Codes are read back only through the admin API.
import { randomInt, randomUUID } from 'node:crypto'
import { encodePng } from '../../png.mjs'

const WIDTH = 112
const HEIGHT = 40
const SCALE = 3
// Captchas kept at once; past it the oldest go first.
const MAX_KEPT = 10000

// 5 x 7 glyphs of the digits, one text row per pixel row.
const GLYPHS = [
  ['01110', '10001', '10011', '10101', '11001', '10001', '01110'],
  ['00100', '01100', '00100', '00100', '00100', '00100', '01110'],
  ['01110', '10001', '00001', '00010', '00100', '01000', '11111'],
  ['11111', '00010', '00100', '00010', '00001', '10001', '01110'],
  ['00010', '00110', '01010', '10010', '11111', '00010', '00010'],
  ['11111', '10000', '11110', '00001', '00001', '10001', '01110'],
  ['00110', '01000', '10000', '11110', '10001', '10001', '01110'],
  ['11111', '00001', '00010', '00100', '01000', '01000', '01000'],
  ['01110', '10001', '10001', '01110', '10001', '10001', '01110'],
  ['01110', '10001', '10001', '01111', '00001', '00010', '01100'],
]

function canvas() {
  const pixels = Buffer.alloc(WIDTH * HEIGHT * 3, 0xf4)
  const set = (x, y, [r, g, b]) => {
    if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return
    const at = (y * WIDTH + x) * 3
    pixels[at] = r
    pixels[at + 1] = g
    pixels[at + 2] = b
  }
  return { pixels, set }
}

const darkColour = () => [randomInt(20, 110), randomInt(20, 110), randomInt(60, 160)]
const lightColour = () => [randomInt(150, 220), randomInt(150, 220), randomInt(150, 220)]

function line({ set }, x0, y0, x1, y1, colour) {
  const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0), 1)
  for (let i = 0; i <= steps; i++) set(Math.round(x0 + ((x1 - x0) * i) / steps), Math.round(y0 + ((y1 - y0) * i) / steps), colour)
}

// PNG bytes showing `code` (digits), each digit shifted and coloured at random, over
// noise lines and dots.
export function drawCaptcha(code) {
  const image = canvas()
  for (let i = 0; i < 4; i++) line(image, randomInt(0, WIDTH), randomInt(0, HEIGHT), randomInt(0, WIDTH), randomInt(0, HEIGHT), lightColour())
  ;[...code].forEach((digit, i) => {
    const glyph = GLYPHS[Number(digit)]
    const left = 10 + i * 25 + randomInt(-3, 4)
    const top = 6 + randomInt(-3, 4)
    const colour = darkColour()
    glyph.forEach((row, y) => {
      ;[...row].forEach((bit, x) => {
        if (bit !== '1') return
        for (let dy = 0; dy < SCALE; dy++) for (let dx = 0; dx < SCALE; dx++) image.set(left + x * SCALE + dx, top + y * SCALE + dy, colour)
      })
    })
  })
  for (let i = 0; i < 80; i++) image.set(randomInt(0, WIDTH), randomInt(0, HEIGHT), lightColour())
  line(image, 0, randomInt(8, HEIGHT - 8), WIDTH - 1, randomInt(8, HEIGHT - 8), darkColour())
  return encodePng(WIDTH, HEIGHT, image.pixels)
}

// What a check found: the code matched, or why not. Any check spends the captcha.
export const CaptchaCheck = Object.freeze({ ok: 'ok', missing: 'missing', expired: 'expired', wrong: 'wrong' })

export function createCaptchaStore({ now, ttlMs, enabled }) {
  const initiallyEnabled = enabled
  const captchas = new Map() // uuid -> { code, expireAt }
  let on = enabled

  function dropExpired() {
    for (const [uuid, entry] of captchas) if (entry.expireAt <= now()) captchas.delete(uuid)
  }

  return {
    get enabled() {
      return on
    },
    setEnabled(value) {
      on = value
    },
    issue() {
      dropExpired()
      if (captchas.size >= MAX_KEPT) captchas.delete(captchas.keys().next().value)
      const code = String(randomInt(0, 10000)).padStart(4, '0')
      const uuid = randomUUID().replaceAll('-', '')
      captchas.set(uuid, { code, expireAt: now() + ttlMs })
      return { uuid, img: drawCaptcha(code).toString('base64') }
    },
    check(uuid, code) {
      const entry = captchas.get(uuid)
      captchas.delete(uuid)
      if (!entry) return CaptchaCheck.missing
      if (entry.expireAt <= now()) return CaptchaCheck.expired
      return entry.code === code.trim() ? CaptchaCheck.ok : CaptchaCheck.wrong
    },
    // The admin API's view of one captcha, or null once it was used or never issued.
    peek(uuid) {
      const entry = captchas.get(uuid)
      return entry ? { uuid, code: entry.code, expireAt: entry.expireAt, expired: entry.expireAt <= now() } : null
    },
    clear() {
      captchas.clear()
      on = initiallyEnabled
    },
  }
}

export const PHONE_NOT_REGISTERED = '该手机号未注册'

// The refusal text of the image captcha a request carries (uuid, code), or null when the
// captcha is off or passed. A captcha counts once, whatever the check found.
export function captchaRefusal(captcha, uuid, code) {
  if (!captcha.enabled) return null
  if (!String(uuid ?? '').trim() || !String(code ?? '').trim()) return CAPTCHA_REQUIRED
  const check = captcha.check(uuid.trim(), code)
  return check === CaptchaCheck.ok ? null : CAPTCHA_REFUSALS[check]
}

export const CAPTCHA_REQUIRED = '请输入图形验证码'

export const CAPTCHA_REFUSALS = {
  [CaptchaCheck.missing]: '验证码已失效',
  [CaptchaCheck.expired]: '验证码已失效',
  [CaptchaCheck.wrong]: '验证码错误',
}
