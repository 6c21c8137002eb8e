// A small SVGA 2.x movie written from scratch: the format is a zlib-deflated protocol
// buffer (MovieEntity: version, params, sprites of frames of vector shapes), as the web
// SVGA player's own schema reads it. The seeded rocket gift plays it: a disc that swells
// and fades while three sparks rise.
import { deflateSync } from 'node:zlib'

// ---- protocol buffer writing: varints, 32-bit floats and length-delimited fields ----

function varint(value) {
  const bytes = []
  let rest = value >>> 0
  while (rest > 0x7f) {
    bytes.push((rest & 0x7f) | 0x80)
    rest >>>= 7
  }
  bytes.push(rest)
  return Buffer.from(bytes)
}
const key = (field, wire) => varint((field << 3) | wire)
const intField = (field, value) => Buffer.concat([key(field, 0), varint(value)])
function floatField(field, value) {
  const data = Buffer.alloc(4)
  data.writeFloatLE(value, 0)
  return Buffer.concat([key(field, 5), data])
}
const bytesField = (field, data) => Buffer.concat([key(field, 2), varint(data.length), data])
const textField = (field, value) => bytesField(field, Buffer.from(value, 'utf8'))
const message = (field, parts) => bytesField(field, Buffer.concat(parts))

const IDENTITY = [1, 0, 0, 1, 0, 0]
const ELLIPSE = 2

function frame({ alpha, x, y, radius, color }) {
  const [r, g, b] = color
  return message(2, [
    floatField(1, alpha),
    message(2, [floatField(1, 0), floatField(2, 0), floatField(3, 300), floatField(4, 300)]),
    message(
      3,
      IDENTITY.map((value, i) => floatField(i + 1, value)),
    ),
    message(5, [
      intField(1, ELLIPSE),
      message(4, [floatField(1, x), floatField(2, y), floatField(3, radius), floatField(4, radius)]),
      message(10, [message(1, [floatField(1, r), floatField(2, g), floatField(3, b), floatField(4, 1)])]),
    ]),
  ])
}

const sprite = (imageKey, frames) => message(4, [textField(1, imageKey), ...frames.map(frame)])

export const SVGA_FPS = 20
export const SVGA_FRAMES = 40
export const SVGA_SIZE = 300

// The movie's file bytes.
export function rocketMovie() {
  const steps = Array.from({ length: SVGA_FRAMES }, (_, i) => i / (SVGA_FRAMES - 1))
  const disc = steps.map((t) => ({ alpha: 1 - t * 0.6, x: 150, y: 150, radius: 40 + Math.sin(t * Math.PI) * 70, color: [0.93, 0.28, 0.6] }))
  const sparks = [60, 150, 240].map((x, n) =>
    steps.map((t) => ({ alpha: t < 0.9 ? 1 : 0, x, y: 280 - ((t * 260 + n * 40) % 260), radius: 10, color: [1, 0.84, 0.3] })),
  )
  const movie = Buffer.concat([
    textField(1, '2.0'),
    message(2, [floatField(1, SVGA_SIZE), floatField(2, SVGA_SIZE), intField(3, SVGA_FPS), intField(4, SVGA_FRAMES)]),
    sprite('disc', disc),
    ...sparks.map((frames, n) => sprite(`spark${n}`, frames)),
  ])
  return deflateSync(movie)
}
