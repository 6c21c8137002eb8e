// Draws the stand-in's sticker images (96x96 PNG faces, one colour and expression each)
// into this folder. Run once with `node data/emoji/makeImages.mjs`; the PNGs are committed.
import { writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { encodePng } from '../../png.mjs'
import { EMOJI_IMAGES } from '../../areas/emoji/state.mjs'

const SIZE = 96
const here = dirname(fileURLToPath(import.meta.url))

const hex = (colour) => [1, 3, 5].map((i) => Number.parseInt(colour.slice(i, i + 2), 16))

// A round face on a light ground: two eyes and a mouth whose curve is the expression
// (positive smiles, negative frowns, 0 a flat line).
function face({ colour, mood }) {
  const rgb = Buffer.alloc(SIZE * SIZE * 3)
  const [fr, fg, fb] = hex(colour)
  const put = (x, y, [r, g, b]) => {
    const i = (y * SIZE + x) * 3
    rgb[i] = r
    rgb[i + 1] = g
    rgb[i + 2] = b
  }
  const c = SIZE / 2
  for (let y = 0; y < SIZE; y++) {
    for (let x = 0; x < SIZE; x++) {
      const d = Math.hypot(x - c + 0.5, y - c + 0.5)
      let px = [250, 250, 250]
      if (d < 42) px = [fr, fg, fb]
      if (d >= 42 && d < 44) px = [fr * 0.7, fg * 0.7, fb * 0.7].map(Math.round)
      for (const ex of [c - 14, c + 14]) if (Math.hypot(x - ex, y - (c - 10)) < 5) px = [40, 40, 40]
      const mx = x - c
      if (Math.abs(mx) < 18) {
        const my = c + 14 + mood * (1 - (mx * mx) / 324) * 8
        if (Math.abs(y - my) < 2.5) px = [60, 30, 30]
      }
      put(x, y, px)
    }
  }
  return encodePng(SIZE, SIZE, rgb)
}

for (const image of EMOJI_IMAGES) writeFileSync(join(here, image.file), face(image))
console.log(`wrote ${EMOJI_IMAGES.length} images`)
