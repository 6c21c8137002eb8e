#!/usr/bin/env node
// Writes the four vector animations into public/lottie/ as Bodymovin (Lottie) JSON made only of
// shape layers, for lottie-web's SVG renderer. Usage: node scripts/assets/make-lottie.mjs
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'

const outDir = fileURLToPath(new URL('../../public/lottie/', import.meta.url))

// ---------------------------------------------------------------- building blocks

const still = (k) => ({ a: 0, k })
const EASE = { i: { x: [0.42], y: [1] }, o: { x: [0.58], y: [0] } }
const LINEAR = { i: { x: [1], y: [1] }, o: { x: [0], y: [0] } }
// keys: [[frame, value], ...]; a scalar value is wrapped as Lottie expects.
function moving(keys, easing = EASE) {
  return {
    a: 1,
    k: keys.map(([t, v], n) => {
      const key = { t, s: Array.isArray(v) ? v : [v] }
      return n < keys.length - 1 ? { ...key, ...easing } : key
    }),
  }
}

const hex = (colour) => [1, 3, 5].map((i) => Math.round((parseInt(colour.slice(i, i + 2), 16) / 255) * 1000) / 1000).concat(1)

const fill = (colour, opacity = 100) => ({ ty: 'fl', nm: 'Fill', c: still(hex(colour)), o: still(opacity), r: 1 })
const stroke = (colour, width, opacity = 100) => ({
  ty: 'st', nm: 'Stroke', c: still(hex(colour)), o: still(opacity), w: still(width), lc: 2, lj: 2, ml: 4,
})
const ellipse = (x, y, w, h = w) => ({ ty: 'el', nm: 'Ellipse', d: 1, p: still([x, y]), s: still([w, h]) })
const rect = (x, y, w, h, r = 0) => ({ ty: 'rc', nm: 'Rect', d: 1, p: still([x, y]), s: still([w, h]), r: still(r) })
const trim = (start, end, offset) => ({ ty: 'tm', nm: 'Trim', s: start, e: end, o: offset, m: 1 })

// A path from a start point and segments: [x, y] for a line, [c1x, c1y, c2x, c2y, x, y] for a curve.
function path(start, segments, closed = true) {
  const v = [start]
  const i = [[0, 0]]
  const o = []
  for (const s of segments) {
    const prev = v[v.length - 1]
    if (s.length === 2) {
      o.push([0, 0])
      i.push([0, 0])
      v.push(s)
    } else {
      o.push([s[0] - prev[0], s[1] - prev[1]])
      i.push([s[2] - s[4], s[3] - s[5]])
      v.push([s[4], s[5]])
    }
  }
  o.push([0, 0])
  // A closed path that ends on its start merges the two vertices.
  const last = v[v.length - 1]
  if (closed && v.length > 1 && last[0] === start[0] && last[1] === start[1]) {
    i[0] = i.pop()
    v.pop()
    o.pop()
  }
  return { ty: 'sh', nm: 'Path', d: 1, ks: still({ i, o, v, c: closed }) }
}

function transform({ p = [0, 0], a = [0, 0], s = [100, 100], r = 0, o = 100 } = {}) {
  const prop = (x) => (x && x.a === 1 ? x : still(x))
  return { ty: 'tr', nm: 'Transform', p: prop(p), a: prop(a), s: prop(s), r: prop(r), o: prop(o), sk: still(0), sa: still(0) }
}

const group = (nm, items, tr = {}) => ({ ty: 'gr', nm, it: [...items, transform(tr)] })

function layer(ind, nm, shapes, { p, a = [0, 0, 0], s = [100, 100, 100], r = 0, o = 100, parent, op } = {}) {
  const prop = (x) => (x && x.a === 1 ? x : still(x))
  const out = {
    ddd: 0, ind, ty: 4, nm, sr: 1,
    ks: { o: prop(o), r: prop(r), p: prop(p), a: prop(a), s: prop(s) },
    ao: 0, shapes, ip: 0, op, st: 0, bm: 0,
  }
  if (parent) out.parent = parent
  return out
}

function nullLayer(ind, nm, { p, r = 0, op }) {
  const prop = (x) => (x && x.a === 1 ? x : still(x))
  return {
    ddd: 0, ind, ty: 3, nm, sr: 1,
    ks: { o: still(0), r: prop(r), p: prop(p), a: still([0, 0, 0]), s: still([100, 100, 100]) },
    ao: 0, ip: 0, op, st: 0, bm: 0,
  }
}

function animation(nm, { w, h, fr, op }, makeLayers) {
  return { v: '5.7.4', fr, ip: 0, op, w, h, nm, ddd: 0, assets: [], layers: makeLayers(op), markers: [] }
}

// ---------------------------------------------------------------- the four animations

const ORANGE = '#FF8A2A'
const VIOLET = '#7B4DF2'

// Start-up splash: two arcs chasing round a faint ring, two small bubbles breathing in the middle.
const loader = animation('loader', { w: 800, h: 800, fr: 29.97, op: 81 }, (op) => {
  const turn = (from) => moving([[0, from], [op, from + 360]], LINEAR)
  // the two bubbles breathe in turn, twice per loop
  const breathe = (small, large) => moving([0, 20, 40, 60, 80].map((t, n) => [t, n % 2 ? [large, large] : [small, small]]))
  return [
    layer(1, 'bubbles', [
      group('orange bubble', [ellipse(0, 0, 120, 108), fill(ORANGE)], { p: [-38, -20], s: breathe(92, 108) }),
      group('violet bubble', [ellipse(0, 0, 120, 108), fill(VIOLET)], { p: [38, 22], s: breathe(108, 92) }),
    ], { p: [400, 400, 0], op }),
    layer(2, 'arcs', [
      group('orange arc', [ellipse(0, 0, 440), trim(still(0), still(28), turn(0)), stroke(ORANGE, 34)]),
      group('violet arc', [ellipse(0, 0, 440), trim(still(0), still(28), turn(180)), stroke(VIOLET, 34)]),
    ], { p: [400, 400, 0], op }),
    layer(3, 'ring', [group('ring', [ellipse(0, 0, 440), stroke('#E6E0F5', 34)])], { p: [400, 400, 0], op }),
  ]
})

// A bell that rings twice per loop, with a red dot that pops in.
const notifications = animation('notifications', { w: 512, h: 512, fr: 30, op: 120 }, (op) => {
  const swing = moving([[0, 0], [8, 16], [16, -13], [24, 9], [32, -5], [40, 0], [60, 0], [68, 16], [76, -13], [84, 9], [92, -5], [100, 0], [op, 0]])
  const clapper = moving([[0, [0, 0]], [8, [-14, 0]], [16, [12, 0]], [24, [-8, 0]], [32, [4, 0]], [40, [0, 0]], [60, [0, 0]],
    [68, [-14, 0]], [76, [12, 0]], [84, [-8, 0]], [92, [4, 0]], [100, [0, 0]], [op, [0, 0]]])
  const pop = moving([[0, [0, 0]], [10, [120, 120]], [16, [100, 100]], [60, [100, 100]], [66, [115, 115]], [72, [100, 100]], [op, [100, 100]]])
  return [
    layer(1, 'badge', [group('dot', [ellipse(0, 0, 92), fill('#FF3B4E'), stroke('#FFFFFF', 14)], { s: pop })],
      { p: [348, 152, 0], op }),
    layer(2, 'bell', [
      group('shine', [path([214, 176], [[196, 196, 190, 222, 190, 250]], false), stroke('#FFE2A6', 14)]),
      group('bell body', [
        path([256, 128], [
          [314, 128, 352, 172, 352, 238], [352, 300, 358, 322, 384, 350], [384, 374], [128, 374], [128, 350],
          [154, 322, 160, 300, 160, 238], [160, 172, 198, 128, 256, 128],
        ]),
        ellipse(256, 118, 40),
        fill('#FFB22E'),
      ]),
      group('clapper', [ellipse(256, 396, 60), fill('#F08A00')], { p: clapper }),
    ], { p: [256, 112, 0], a: [256, 112, 0], r: swing, op }),
  ]
})

// Amber warning sign that gives a short shake and a pulse, then rests.
const warningTriangle = animation('warning_triangle', { w: 150, h: 150, fr: 30, op: 72 }, (op) => {
  const shake = moving([[0, 0], [4, -9], [8, 8], [12, -6], [16, 4], [20, 0], [op, 0]])
  const pulse = moving([[20, [100, 100]], [30, [112, 112]], [40, [100, 100]], [op, [100, 100]]])
  return [
    layer(1, 'sign', [
      group('mark', [rect(75, 66, 13, 40, 6.5), ellipse(75, 104, 14), fill('#FFFFFF')]),
      group('triangle', [path([75, 22], [[128, 116], [22, 116], [75, 22]]), fill('#FFA41B'), stroke('#FFA41B', 16)]),
    ], { p: [75, 80, 0], a: [75, 80, 0], r: shake, s: pulse, op }),
  ]
})

// A round tiger face that sways, twitches its ears and blinks.
const cuteTiger = animation('cute_tiger', { w: 1400, h: 1400, fr: 30, op: 181 }, (op) => {
  const INK = '#3B2413'
  const FUR = '#FF9A2E'
  const sway = moving([[0, -4], [45, 4], [90, -4], [135, 4], [op - 1, -4]])
  const bob = moving([[0, [700, 740, 0]], [23, [700, 716, 0]], [45, [700, 740, 0]], [68, [700, 716, 0]], [90, [700, 740, 0]],
    [113, [700, 716, 0]], [135, [700, 740, 0]], [158, [700, 716, 0]], [op - 1, [700, 740, 0]]])
  const blink = moving([[0, [100, 100]], [56, [100, 100]], [60, [100, 8]], [64, [100, 100]], [146, [100, 100]],
    [150, [100, 8]], [154, [100, 100]], [op, [100, 100]]])
  const twitch = (dir) => moving([[0, 0], [100, 0], [105, 14 * dir], [110, 0], [115, 10 * dir], [120, 0], [op, 0]])
  const ear = (x, dir) => group(dir < 0 ? 'left ear' : 'right ear', [
    group('inner', [ellipse(0, 10, 120, 110), fill('#FFC9B5')]),
    ellipse(0, 0, 220, 210), fill(FUR), stroke(INK, 18),
  ], { p: [x, -270], a: [0, 60], r: twitch(dir) })
  const stripe = (start, segments) => group('stripe', [path(start, segments), fill(INK)])
  return [
    nullLayer(1, 'head motion', { p: bob, r: sway, op }),
    layer(2, 'eyes', [
      group('left eye', [ellipse(-4, -6, 22), fill('#FFFFFF'), ellipse(0, 0, 86, 100), fill(INK)], { p: [-170, -60] }),
      group('right eye', [ellipse(-4, -6, 22), fill('#FFFFFF'), ellipse(0, 0, 86, 100), fill(INK)], { p: [170, -60] }),
    ], { p: [0, -60, 0], a: [0, -60, 0], s: blink, parent: 1, op }),
    layer(3, 'mouth', [
      group('nose', [path([0, 96], [[-42, 60], [-42, 46, -30, 40, -16, 40], [16, 40], [30, 40, 42, 46, 42, 60], [0, 96]]),
        fill('#F0607A'), stroke('#C9405A', 8)]),
      group('mouth', [path([-80, 120], [[-60, 160, -10, 160, 0, 100], [10, 160, 60, 160, 80, 120]], false), stroke(INK, 18)]),
      group('whiskers', [
        path([-330, 90], [[-230, 100]], false), path([-330, 150], [[-230, 135]], false),
        path([330, 90], [[230, 100]], false), path([330, 150], [[230, 135]], false),
        stroke(INK, 14),
      ]),
      group('blush', [ellipse(-250, 60, 90, 50), ellipse(250, 60, 90, 50), fill('#FF6F8E', 45)]),
    ], { p: [0, 0, 0], parent: 1, op }),
    layer(4, 'face', [
      group('muzzle', [ellipse(-80, 110, 230, 190), ellipse(80, 110, 230, 190), fill('#FFF4E6')]),
      group('forehead stripes', [
        stripe([0, -370], [[30, -330], [14, -230], [0, -200], [-14, -230], [-30, -330], [0, -370]]),
        stripe([-110, -360], [[-70, -320], [-82, -260], [-104, -300], [-110, -360]]),
        stripe([110, -360], [[70, -320], [82, -260], [104, -300], [110, -360]]),
      ]),
      group('cheek stripes', [
        stripe([-400, -40], [[-300, -20], [-400, 10], [-400, -40]]),
        stripe([-395, 60], [[-310, 70], [-385, 100], [-395, 60]]),
        stripe([400, -40], [[300, -20], [400, 10], [400, -40]]),
        stripe([395, 60], [[310, 70], [385, 100], [395, 60]]),
      ]),
      group('head', [ellipse(0, 0, 860, 760), fill(FUR), stroke(INK, 20)]),
      ear(-290, -1),
      ear(290, 1),
    ], { p: [0, 0, 0], parent: 1, op }),
  ]
})

mkdirSync(outDir, { recursive: true })
for (const [file, data] of [
  ['loader.json', loader],
  ['notifications.json', notifications],
  ['cute_tiger.json', cuteTiger],
  ['warning_triangle.json', warningTriangle],
]) {
  writeFileSync(join(outDir, file), JSON.stringify(data))
  console.log(file)
}
