#!/usr/bin/env node
// Draws the page icon, the brand mark, the service-type icons, the built-in emoji and the
// provider covers. Everything is drawn here as SVG; PNG files are rasterised with rsvg-convert
// (Debian "librsvg2-bin") and the emoji quantised to 8-bit palettes with pngquant (Debian
// "pngquant"). The glyphs of the service-type icons come from glyph-path.py. The tools are needed
// only to regenerate the committed files. Usage: node scripts/assets/make-images.mjs
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = (path) => fileURLToPath(new URL(path, import.meta.url))
const PUBLIC = here('../../public/')
const IMPORTED = here('../../assets/')
const EMOJI_NAMES = here('../../session/chat/payloads/emojiNames.js')
const scratch = mkdtempSync(join(tmpdir(), 'quillo-images-'))

function rasterise(svg, size) {
  const source = join(scratch, 'in.svg')
  const target = join(scratch, 'out.png')
  writeFileSync(source, svg)
  execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', target, source])
  return readFileSync(target)
}

function quantise(png) {
  return execFileSync('pngquant', ['--quality', '60-90', '--speed', '1', '--strip', '64', '-'], { input: png })
}

// Deterministic pseudo-random numbers, so that every run draws the same pictures.
function random(seed) {
  let s = seed >>> 0
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0
    return s / 4294967296
  }
}

const f1 = (n) => Math.round(n * 10) / 10

// ---------------------------------------------------------------- brand mark

// Two overlapping speech bubbles: orange on the left, violet with a smiling face on the right.
const brandSvg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024">
<defs>
<linearGradient id="o" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#FFB347"/><stop offset="1" stop-color="#FF6B1A"/></linearGradient>
<linearGradient id="v" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#A77BFF"/><stop offset="1" stop-color="#6A3DF0"/></linearGradient>
</defs>
<path fill="url(#o)" d="M392 132C564 132 702 250 702 396C702 542 564 660 392 660C352 660 314 654 279 642L148 716L178 584C118 536 82 470 82 396C82 250 220 132 392 132Z"/>
<path fill="url(#v)" stroke="#FFFFFF" stroke-width="36" stroke-linejoin="round" d="M640 330C810 330 948 446 948 590C948 662 914 726 858 772L884 904L756 834C720 846 681 852 640 852C470 852 332 736 332 590C332 446 470 330 640 330Z"/>
<circle cx="566" cy="560" r="38" fill="#FFFFFF"/>
<circle cx="722" cy="560" r="38" fill="#FFFFFF"/>
<path d="M548 650Q644 742 740 650" fill="none" stroke="#FFFFFF" stroke-width="40" stroke-linecap="round"/>
</svg>
`

// ---------------------------------------------------------------- service-type icons

function serviceIconSvg(glyph, from, to) {
  const size = 192
  const scale = 116 / glyph.unitsPerEm
  const w = (glyph.xMax - glyph.xMin) * scale
  const h = (glyph.yMax - glyph.yMin) * scale
  const x = (size - w) / 2 - glyph.xMin * scale
  const y = (size + h) / 2 + glyph.yMin * scale
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${from}"/><stop offset="1" stop-color="${to}"/></linearGradient></defs>
<rect width="${size}" height="${size}" fill="url(#g)"/>
<path fill="#FFFFFF" transform="translate(${f1(x)} ${f1(y)}) scale(${scale.toFixed(5)} ${(-scale).toFixed(5)})" d="${glyph.d}"/>
</svg>
`
}

// ---------------------------------------------------------------- emoji

const INK = '#5B3410'
const FACES = {
  yellow: ['#FFE680', '#FFC83A', '#F2A100', '#D98A00'],
  red: ['#FFB09A', '#FF7A5C', '#E8453C', '#C23A2E'],
  green: ['#E4F5B8', '#BEE28A', '#8CC152', '#6E9E3C'],
  blue: ['#D6EEFF', '#A7D6FA', '#6FB7F0', '#4A92CC'],
}

const heart = (cx, cy, s, fill) =>
  `<path fill="${fill}" d="M${cx} ${f1(cy + 4 * s)}C${f1(cx - 7 * s)} ${f1(cy - 1 * s)} ${f1(cx - 4 * s)} ${f1(cy - 6 * s)} ${cx} ${f1(cy - 2.5 * s)}C${f1(cx + 4 * s)} ${f1(cy - 6 * s)} ${f1(cx + 7 * s)} ${f1(cy - 1 * s)} ${cx} ${f1(cy + 4 * s)}Z"/>`
const star = (cx, cy, r, fill) => {
  const points = []
  for (let i = 0; i < 10; i++) {
    const a = -Math.PI / 2 + (i * Math.PI) / 5
    const rr = i % 2 ? r * 0.45 : r
    points.push(`${f1(cx + rr * Math.cos(a))},${f1(cy + rr * Math.sin(a))}`)
  }
  return `<polygon fill="${fill}" stroke="#E08A00" stroke-width="0.8" stroke-linejoin="round" points="${points.join(' ')}"/>`
}
const drop = (cx, cy, s, fill) =>
  `<path fill="${fill}" stroke="#3B88C4" stroke-width="0.8" d="M${cx} ${f1(cy - 6 * s)}C${f1(cx + 1 * s)} ${f1(cy - 3 * s)} ${f1(cx + 4 * s)} ${f1(cy)} ${f1(cx + 4 * s)} ${f1(cy + 2 * s)}A${f1(4 * s)} ${f1(4 * s)} 0 0 1 ${f1(cx - 4 * s)} ${f1(cy + 2 * s)}C${f1(cx - 4 * s)} ${cy} ${f1(cx - 1 * s)} ${f1(cy - 3 * s)} ${cx} ${f1(cy - 6 * s)}Z"/>`
const stroke = (d, width = 3, color = INK) =>
  `<path d="${d}" fill="none" stroke="${color}" stroke-width="${width}" stroke-linecap="round" stroke-linejoin="round"/>`

// Each part has a mood: p(ositive), n(egative), 0 (neutral); a face combines parts whose moods agree.
const EYES = {
  dots: ['p0n', `<ellipse cx="25" cy="30" rx="3.4" ry="4.6" fill="${INK}"/><ellipse cx="47" cy="30" rx="3.4" ry="4.6" fill="${INK}"/>`],
  happy: ['p', stroke('M19 32Q25 24 31 32') + stroke('M41 32Q47 24 53 32')],
  closed: ['p0', stroke('M19 30H31') + stroke('M41 30H53')],
  wide: ['0n', `<circle cx="25" cy="29" r="7" fill="#FFFFFF" stroke="${INK}" stroke-width="1.5"/><circle cx="47" cy="29" r="7" fill="#FFFFFF" stroke="${INK}" stroke-width="1.5"/><circle cx="25" cy="30" r="3.2" fill="${INK}"/><circle cx="47" cy="30" r="3.2" fill="${INK}"/>`],
  hearts: ['p', heart(25, 30, 1.2, '#F0365A') + heart(47, 30, 1.2, '#F0365A')],
  stars: ['p', star(25, 30, 7, '#FFF27A') + star(47, 30, 7, '#FFF27A')],
  wink: ['p', `<ellipse cx="25" cy="30" rx="3.4" ry="4.6" fill="${INK}"/>` + stroke('M41 32Q47 25 53 32')],
  crossed: ['n', stroke('M21 26L29 34M29 26L21 34', 2.8) + stroke('M43 26L51 34M51 26L43 34', 2.8)],
  sleepy: ['0', stroke('M19 29Q25 35 31 29') + stroke('M41 29Q47 35 53 29')],
  angry: ['n', `<ellipse cx="25" cy="32" rx="3.4" ry="4" fill="${INK}"/><ellipse cx="47" cy="32" rx="3.4" ry="4" fill="${INK}"/>` + stroke('M18 22L31 27') + stroke('M54 22L41 27')],
  worried: ['n', `<ellipse cx="25" cy="32" rx="3.4" ry="4.4" fill="${INK}"/><ellipse cx="47" cy="32" rx="3.4" ry="4.4" fill="${INK}"/>` + stroke('M18 25Q24 24 30 20') + stroke('M54 25Q48 24 42 20')],
  shades: ['p0', `<path fill="#1E1E28" d="M14 24H58V28Q58 38 48 38Q40 38 38 29H34Q32 38 24 38Q14 38 14 28Z"/><path d="M18 27L22 27" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round" opacity="0.7"/><path d="M42 27L46 27" stroke="#FFFFFF" stroke-width="1.6" stroke-linecap="round" opacity="0.7"/>`],
  dizzy: ['0n', stroke('M25 30m-5 0a5 5 0 1 0 5 -5a3 3 0 1 0 3 3', 2.2) + stroke('M47 30m-5 0a5 5 0 1 0 5 -5a3 3 0 1 0 3 3', 2.2)],
  shiny: ['p0n', `<circle cx="25" cy="30" r="5.6" fill="${INK}"/><circle cx="47" cy="30" r="5.6" fill="${INK}"/><circle cx="27" cy="27.6" r="2" fill="#FFFFFF"/><circle cx="49" cy="27.6" r="2" fill="#FFFFFF"/><circle cx="23.4" cy="32.4" r="1" fill="#FFFFFF"/><circle cx="45.4" cy="32.4" r="1" fill="#FFFFFF"/>`],
}

const MOUTHS = {
  smile: ['p', stroke('M23 45Q36 57 49 45')],
  grin: ['p', `<path fill="${INK}" d="M21 43H51Q51 58 36 58Q21 58 21 43Z"/><path fill="#FFFFFF" d="M23 43H49Q49 47 48 48H24Q23 47 23 43Z"/><path fill="#F06A7A" d="M28 54Q36 50 44 54Q40 58 36 58Q32 58 28 54Z"/>`],
  flat: ['0', stroke('M26 49H46')],
  frown: ['n', stroke('M24 53Q36 43 48 53')],
  oh: ['0n', `<ellipse cx="36" cy="50" rx="4.6" ry="5.8" fill="${INK}"/>`],
  tongue: ['p', stroke('M23 45Q36 55 49 45') + `<path fill="#F06A7A" stroke="${INK}" stroke-width="1.2" d="M38 49.5Q38 58 43 58Q48 58 47 48Z"/>`],
  wavy: ['0n', stroke('M22 50Q25 46 28 50T34 50T40 50T46 50T52 50', 2.6)],
  small: ['p0', stroke('M30 48Q36 53 42 48')],
  teeth: ['n', `<rect x="23" y="44" width="26" height="11" rx="4" fill="#FFFFFF" stroke="${INK}" stroke-width="2"/><path d="M23 49.5H49M29.5 44V55M36 44V55M42.5 44V55" stroke="${INK}" stroke-width="1.2"/>`],
  kiss: ['p', stroke('M34 43Q41 45.5 35 48.5Q41 51.5 34 54', 2.6)],
  smirk: ['p0', stroke('M28 50Q40 52 47 44')],
  sob: ['n', `<path fill="${INK}" d="M23 56Q23 44 36 44Q49 44 49 56Z"/><path fill="#F06A7A" d="M29 56Q36 51 43 56Z"/>`],
}

const EXTRAS = {
  none: ['p0n', ''],
  blush: ['p', '<ellipse cx="16" cy="42" rx="5.5" ry="3.4" fill="#FF7A9A" opacity="0.55"/><ellipse cx="56" cy="42" rx="5.5" ry="3.4" fill="#FF7A9A" opacity="0.55"/>'],
  sweat: ['0n', drop(58, 20, 1.1, '#8FD0FF')],
  tear: ['n', drop(21, 41, 0.9, '#8FD0FF')],
  anger: ['n', '<path d="M53 9V15M53 19V25M45 17H51M55 17H61" stroke="#E8283C" stroke-width="2.8" stroke-linecap="round"/>'],
  love: ['p', heart(60, 11, 1.1, '#F0365A')],
  zzz: ['0', stroke('M51 8H58L51 15H58', 1.8, '#4A6FA5') + stroke('M60 18H64L60 22H64', 1.4, '#4A6FA5')],
  sparkle: ['p', '<path fill="#FFD23F" stroke="#E0A000" stroke-width="0.6" d="M60 4Q61 10 66 11Q61 12 60 18Q59 12 54 11Q59 10 60 4Z"/>'],
}

// The Chinese name of each part, read out for the emoji's button: eyes and mouth, then the extra.
const PART_NAMES = {
  eyes: { dots: '圆眼', happy: '眯眼', closed: '闭眼', wide: '瞪眼', hearts: '花痴', stars: '星星眼', wink: '眨眼', crossed: '叉眼', sleepy: '困倦', angry: '生气', worried: '担心', shades: '墨镜', dizzy: '晕乎乎', shiny: '水汪汪' },
  mouth: { smile: '微笑', grin: '大笑', flat: '无语', frown: '难过', oh: '惊讶', tongue: '吐舌', wavy: '尴尬', small: '抿嘴笑', teeth: '咬牙', kiss: '亲亲', smirk: '坏笑', sob: '大哭' },
  extra: { none: '', blush: '脸红', sweat: '流汗', tear: '流泪', anger: '冒火', love: '爱心', zzz: '睡着', sparkle: '闪闪' },
}
export const emojiName = (eyes, mouth, extra) => [PART_NAMES.eyes[eyes] + PART_NAMES.mouth[mouth], PART_NAMES.extra[extra]].filter(Boolean).join('·')

function faceColour(eyes, extra) {
  if (eyes === 'angry' || extra === 'anger') return 'red'
  if (eyes === 'crossed' || eyes === 'dizzy') return 'green'
  if (extra === 'zzz' || eyes === 'worried') return 'blue'
  return 'yellow'
}

function emojiSvg(eyes, mouth, extra) {
  const [hi, mid, lo, edge] = FACES[faceColour(eyes, extra)]
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 72 72">
<defs><radialGradient id="f" cx="0.4" cy="0.32" r="0.75"><stop offset="0" stop-color="${hi}"/><stop offset="0.55" stop-color="${mid}"/><stop offset="1" stop-color="${lo}"/></radialGradient></defs>
<circle cx="36" cy="37" r="31" fill="url(#f)" stroke="${edge}" stroke-width="1.6"/>
${EYES[eyes][1]}
${MOUTHS[mouth][1]}
${EXTRAS[extra][1]}
</svg>
`
}

// 001 to 092 without 062, with 0061 after 006: the order of the index.
const EMOJI_IDS = (() => {
  const ids = []
  for (let n = 1; n <= 92; n++) {
    if (n === 62) continue
    ids.push(String(n).padStart(3, '0'))
    if (n === 6) ids.push('0061')
  }
  return ids
})()

// Combines parts whose moods share a letter; deals the combinations round-robin over the eye
// styles, each style's list shuffled, so that neighbouring emoji differ.
function emojiDesigns(count) {
  const agree = (...moods) => ['p', '0', 'n'].some((m) => moods.every((x) => x.includes(m)))
  const next = random(20240611)
  const queues = Object.keys(EYES).map((eyes) => {
    const list = []
    for (const mouth of Object.keys(MOUTHS)) {
      for (const extra of Object.keys(EXTRAS)) {
        if (agree(EYES[eyes][0], MOUTHS[mouth][0], EXTRAS[extra][0])) list.push([eyes, mouth, extra])
      }
    }
    for (let i = list.length - 1; i > 0; i--) {
      const j = Math.floor(next() * (i + 1))
      ;[list[i], list[j]] = [list[j], list[i]]
    }
    return list
  })
  const designs = []
  while (designs.length < count) {
    for (const queue of queues) {
      if (designs.length < count && queue.length) designs.push(queue.shift())
    }
  }
  return designs
}

// The page's table of the emoji's names, in the index's order.
function emojiNamesModule(designs) {
  const rows = EMOJI_IDS.map((id, i) => `  '${id}': '${emojiName(...designs[i])}',`)
  return `// Written by scripts/assets/make-images.mjs with the pictures: each built-in emoji's name,
// read out in place of its "[e:<id>]" code.
export const DEFAULT_EMOJI_NAMES = Object.freeze({
${rows.join('\n')}
})
`
}

// ---------------------------------------------------------------- provider covers

function cover(id, from, to, body, angle = 1) {
  const [x2, y2] = angle ? ['1', '1'] : ['0', '1']
  return `<svg xmlns="http://www.w3.org/2000/svg" width="430" height="280" viewBox="0 0 430 280">
<defs><linearGradient id="bg-${id}" x1="0" y1="0" x2="${x2}" y2="${y2}"><stop offset="0" stop-color="${from}"/><stop offset="1" stop-color="${to}"/></linearGradient></defs>
<rect width="430" height="280" fill="url(#bg-${id})"/>
${body}
</svg>
`
}

function covers() {
  const r = random(7)
  const pick = (a, b) => a + (b - a) * r()
  const many = (n, make) => Array.from({ length: n }, (_, i) => make(i)).join('\n')
  return {
    default: cover('default', '#FFB26B', '#8A63F5',
      '<circle cx="120" cy="120" r="90" fill="#FFFFFF" opacity="0.12"/><circle cx="300" cy="170" r="110" fill="#FFFFFF" opacity="0.1"/><circle cx="370" cy="50" r="36" fill="#FFFFFF" opacity="0.14"/>'),
    neon: cover('neon', '#120B2E', '#3A0F5C', [
      '<path d="M-10 210L120 120L230 180L440 40" fill="none" stroke="#FF3FD1" stroke-width="10" opacity="0.25"/>',
      '<path d="M-10 210L120 120L230 180L440 40" fill="none" stroke="#FF6FE0" stroke-width="3"/>',
      '<path d="M-10 250L140 170L260 230L440 110" fill="none" stroke="#27E8FF" stroke-width="10" opacity="0.25"/>',
      '<path d="M-10 250L140 170L260 230L440 110" fill="none" stroke="#6FF3FF" stroke-width="3"/>',
      '<circle cx="330" cy="70" r="26" fill="none" stroke="#FFE45C" stroke-width="3" opacity="0.8"/>',
    ].join('\n')),
    sakura: cover('sakura', '#FFE3EC', '#FF9EBB', [
      '<path d="M0 280Q120 200 220 250T430 210V280Z" fill="#FFFFFF" opacity="0.35"/>',
      many(16, () => {
        const x = f1(pick(10, 420)), y = f1(pick(10, 260)), a = Math.round(pick(0, 180)), s = f1(pick(5, 11))
        return `<ellipse cx="${x}" cy="${y}" rx="${s}" ry="${f1(s * 0.55)}" transform="rotate(${a} ${x} ${y})" fill="#FFFFFF" opacity="${f1(pick(0.5, 0.9))}"/>`
      }),
    ].join('\n')),
    arena: cover('arena', '#FF5A3C', '#8E0F2A', [
      many(7, (i) => `<path d="M${i * 80 - 60} 280L${i * 80 + 40} 0" stroke="#FFFFFF" stroke-width="18" opacity="0.08"/>`),
      '<polygon points="215,60 285,100 285,180 215,220 145,180 145,100" fill="none" stroke="#FFD166" stroke-width="6" opacity="0.85"/>',
      '<polygon points="215,95 255,118 255,162 215,185 175,162 175,118" fill="#FFD166" opacity="0.35"/>',
    ].join('\n')),
    starrail: cover('starrail', '#0B1440', '#3B2A7A', [
      '<ellipse cx="215" cy="160" rx="220" ry="60" transform="rotate(-12 215 160)" fill="none" stroke="#9FB8FF" stroke-width="2" opacity="0.6"/>',
      '<ellipse cx="215" cy="160" rx="160" ry="40" transform="rotate(-12 215 160)" fill="none" stroke="#C9A7FF" stroke-width="1.5" opacity="0.5"/>',
      many(40, () => `<circle cx="${f1(pick(0, 430))}" cy="${f1(pick(0, 280))}" r="${f1(pick(0.6, 2.2))}" fill="#FFFFFF" opacity="${f1(pick(0.4, 1))}"/>`),
      '<circle cx="330" cy="96" r="8" fill="#FFE9A8"/>',
    ].join('\n')),
    cyber: cover('cyber', '#03232B', '#000C12', [
      many(6, (i) => `<path d="M${20 + i * 70} 280V${f1(pick(150, 220))}L${60 + i * 70} ${f1(pick(90, 140))}V${f1(pick(20, 60))}" fill="none" stroke="#19F0C8" stroke-width="2" opacity="0.7"/>`),
      many(8, () => `<circle cx="${f1(pick(20, 410))}" cy="${f1(pick(20, 260))}" r="4" fill="#03232B" stroke="#19F0C8" stroke-width="2"/>`),
      '<rect x="300" y="40" width="90" height="60" rx="6" fill="none" stroke="#4FA3FF" stroke-width="2" opacity="0.8"/>',
    ].join('\n'), 0),
    snow: cover('snow', '#CDE8FF', '#F7FBFF', [
      '<path d="M0 280L110 130L170 200L260 90L430 280Z" fill="#8FB5D9"/>',
      '<path d="M110 130L130 158L118 154L100 170L96 149ZM260 90L286 125L270 118L252 135L242 114Z" fill="#FFFFFF"/>',
      many(30, () => `<circle cx="${f1(pick(0, 430))}" cy="${f1(pick(0, 280))}" r="${f1(pick(1, 3))}" fill="#FFFFFF"/>`),
    ].join('\n'), 0),
    ocean: cover('ocean', '#1C7ED6', '#062A5C', [
      many(4, (i) => `<path d="M0 ${60 + i * 55}Q54 ${45 + i * 55} 108 ${60 + i * 55}T215 ${60 + i * 55}T323 ${60 + i * 55}T430 ${60 + i * 55}V280H0Z" fill="#FFFFFF" opacity="0.06"/>`),
      many(12, () => `<circle cx="${f1(pick(20, 410))}" cy="${f1(pick(40, 270))}" r="${f1(pick(2, 7))}" fill="none" stroke="#BDE4FF" stroke-width="1.5" opacity="0.7"/>`),
    ].join('\n'), 0),
    rain: cover('rain', '#2B3A55', '#10141F', [
      many(36, () => {
        const x = f1(pick(0, 450)), y = f1(pick(-20, 250))
        return `<path d="M${x} ${y}l-8 22" stroke="#A9C4E8" stroke-width="1.4" stroke-linecap="round" opacity="${f1(pick(0.3, 0.8))}"/>`
      }),
      '<ellipse cx="120" cy="250" rx="60" ry="8" fill="none" stroke="#A9C4E8" stroke-width="1.2" opacity="0.5"/>',
      '<ellipse cx="320" cy="262" rx="80" ry="9" fill="none" stroke="#A9C4E8" stroke-width="1.2" opacity="0.4"/>',
      '<circle cx="360" cy="60" r="22" fill="#FFE7A3" opacity="0.25"/>',
    ].join('\n'), 0),
    pixel: cover('pixel', '#6FD3FF', '#C4F1FF', [
      '<path fill="#FFFFFF" d="M60 60h60v10h20v20H40V80h20Z"/>',
      '<path fill="#FFFFFF" d="M270 40h50v10h20v20H250V50h20Z"/>',
      '<path fill="#5BC85B" d="M0 200h60v-20h40v-20h60v20h40v20h90v-30h60v-20h80v130H0Z"/>',
      '<path fill="#3E9E3E" d="M0 240h430v40H0Z"/>',
      many(10, (i) => `<rect x="${i * 43 + 10}" y="248" width="14" height="14" fill="#8B5A2B"/>`),
      '<rect x="360" y="100" width="20" height="20" fill="#FFD23F"/>',
    ].join('\n'), 0),
    gold: cover('gold', '#3A2206', '#C8901E', [
      many(5, (i) => `<path d="M${i * 110 - 80} 280L${i * 110 + 40} 0H${i * 110 + 70}L${i * 110 - 50} 280Z" fill="#FFE7A0" opacity="0.1"/>`),
      '<polygon points="215,50 265,140 215,230 165,140" fill="none" stroke="#FFD867" stroke-width="5"/>',
      '<polygon points="215,90 240,140 215,190 190,140" fill="#FFD867" opacity="0.6"/>',
    ].join('\n')),
  }
}

// ---------------------------------------------------------------- write

try {
  mkdirSync(PUBLIC, { recursive: true })
  mkdirSync(IMPORTED, { recursive: true })

  writeFileSync(join(PUBLIC, 'favicon.png'), rasterise(brandSvg, 64))
  writeFileSync(join(IMPORTED, 'brand-mark.png'), rasterise(brandSvg, 1024))

  const glyphs = JSON.parse(execFileSync(here('./glyph-path.py'), ['练陪'], { encoding: 'utf8' }))
  for (const [file, ch, from, to] of [
    ['service-coaching.png', '练', '#FF9A3D', '#FF7418'],
    ['service-companion.png', '陪', '#FF7EB0', '#FF4F8B'],
  ]) {
    const svg = serviceIconSvg(glyphs[ch], from, to)
    const png = rasterise(svg, 192)
    // rsvg-convert writes an opaque picture as RGB, which is the format these icons need.
    if (png[25] !== 2) throw new Error(`${file}: expected an RGB PNG`)
    writeFileSync(join(IMPORTED, file), png)
  }

  const emojiDir = join(PUBLIC, 'emoji_default', '72-72')
  mkdirSync(emojiDir, { recursive: true })
  const designs = emojiDesigns(EMOJI_IDS.length)
  EMOJI_IDS.forEach((id, i) => {
    writeFileSync(join(emojiDir, `${id}.png`), quantise(rasterise(emojiSvg(...designs[i]), 72)))
  })
  const index = JSON.stringify(EMOJI_IDS.map((id) => `assets/emoji_default/72-72/${id}.png`), null, 2)
  writeFileSync(join(emojiDir, 'index.json'), index.replace(/\n/g, '\r\n'))
  writeFileSync(EMOJI_NAMES, emojiNamesModule(designs))

  const coverDir = join(PUBLIC, 'provider_covers')
  mkdirSync(coverDir, { recursive: true })
  for (const [id, svg] of Object.entries(covers())) writeFileSync(join(coverDir, `${id}.svg`), svg)
} finally {
  rmSync(scratch, { recursive: true, force: true })
}
