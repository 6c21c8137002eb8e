// The front end's import loops: areas that import each other in a loop, file circles, and
// imports that point up the layers; and how deep and how central the areas are: the longest
// chain of areas importing areas, and each area's fan-in (how many other areas import it).
// Lint forbids loops and upward imports: ESLint's boundaries rules the layers, and `--check`
// (part of `npm run lint`) the file circles, a lazy import() included, since the areas would
// still lean on each other, and a chain or a fan-in over its limit, since both mean generic
// code sits inside an area instead of a layer below. Without it, the script gives the figures
// (and the names) when reshaping the tree.
//   node scripts/import-graph.mjs [--static]   (--static leaves out lazy import())
//   node scripts/import-graph.mjs --check [root]
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { LAYERS, PURE_HELPERS } from './layers.mjs'

const FRONTEND = resolve(dirname(fileURLToPath(import.meta.url)), '..')
const skipDirs = new Set(['node_modules', 'dist', 'public', '__tests__', 'test', 'scripts', 'lint-fixtures'])

function sourceFiles(root, dir = root) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    if (statSync(path).isDirectory()) return skipDirs.has(name) ? [] : sourceFiles(root, path)
    return /\.(js|mjs|vue)$/.test(name) && !name.endsWith('.config.js') ? [relative(root, path)] : []
  })
}

// Every specifier form the tree uses (checked against a module lexer): static imports and
// re-exports, bare side-effect imports, and import() of a literal.
const STATIC = /(?:^|[\s;])(?:import|export)\s[^'"]*?\sfrom\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]/gm
const DYNAMIC = /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g

// The file's relative imports: { target, line }.
function importsOf(root, file, staticOnly) {
  const text = readFileSync(join(root, file), 'utf8')
  const found = [...text.matchAll(STATIC)].map((m) => ({ specifier: m[1] ?? m[2], at: m.index + m[0].lastIndexOf(m[1] ?? m[2]) }))
  if (!staticOnly) found.push(...[...text.matchAll(DYNAMIC)].map((m) => ({ specifier: m[1], at: m.index })))
  return found
    .filter(({ specifier }) => specifier.startsWith('.'))
    .map(({ specifier, at }) => ({
      target: relative(root, resolve(root, dirname(file), specifier.replace(/\?.*$/, ''))),
      line: text.slice(0, at).split('\n').length,
    }))
}

// Strongly connected components (Tarjan) with more than one member.
function loops(nodes, edges) {
  let index = 0
  const idx = new Map()
  const low = new Map()
  const stack = []
  const onStack = new Set()
  const found = []
  const visit = (v) => {
    idx.set(v, index)
    low.set(v, index++)
    stack.push(v)
    onStack.add(v)
    for (const w of edges.get(v) ?? []) {
      if (!idx.has(w)) {
        visit(w)
        low.set(v, Math.min(low.get(v), low.get(w)))
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v), idx.get(w)))
    }
    if (low.get(v) === idx.get(v)) {
      const scc = []
      let w
      do {
        w = stack.pop()
        onStack.delete(w)
        scc.push(w)
      } while (w !== v)
      if (scc.length > 1) found.push(scc.sort())
    }
  }
  for (const v of nodes) if (!idx.has(v)) visit(v)
  return found
}

// Over these, generic code has gathered inside an area: move it down a layer.
export const MAX_AREA_CHAIN = 8
export const MAX_AREA_FAN_IN = 6

const layerOf = (file) => LAYERS.findIndex((layer) => file.startsWith(`${layer}/`))
const areaOf = (file) => (file.startsWith('features/') ? file.split('/')[1] : null)
const isPure = (file) => PURE_HELPERS.includes(file)

// The file circles under `root`, each as the imports that close it ("file:line -> target").
export function fileCircles(root) {
  const files = sourceFiles(root)
  const known = new Set(files)
  const imports = new Map(files.map((file) => [file, importsOf(root, file, false).filter((i) => known.has(i.target))]))
  const edges = new Map([...imports].map(([file, list]) => [file, new Set(list.map((i) => i.target))]))
  return loops(files, edges).map((circle) =>
    circle.flatMap((file) =>
      imports
        .get(file)
        .filter((i) => circle.includes(i.target))
        .map((i) => `${file}:${i.line} -> ${i.target}`),
    ),
  )
}

// The registries (features/index.js, workspaceAreas.js, each window's list in windows/) wire
// the areas together: they import many areas by design and are no area themselves.
const isRegistry = (file) => /^features\/(windows\/)?[^/]+$/.test(file)

// Which areas each area imports (lazy import() included unless staticOnly).
function areaGraph(root, staticOnly) {
  const files = sourceFiles(root).filter((file) => areaOf(file) && !isRegistry(file))
  const known = new Set(files)
  const edges = new Map()
  for (const file of files) {
    const from = areaOf(file)
    for (const { target } of importsOf(root, file, staticOnly)) {
      const to = areaOf(target)
      if (known.has(target) && to !== from) edges.set(from, (edges.get(from) ?? new Set()).add(to))
    }
  }
  const areas = [...new Set(files.map(areaOf))].sort()
  return { areas, edges }
}

// The longest chain of areas, each importing the next, and each area's importers, most first.
// The area graph has no loop (lint sees to that), so the longest path is well defined.
export function areaFigures(root, { staticOnly = false } = {}) {
  const { areas, edges } = areaGraph(root, staticOnly)
  const longest = new Map()
  const chainFrom = (area, seen = new Set()) => {
    if (longest.has(area)) return longest.get(area)
    if (seen.has(area)) return [area] // a loop; reported elsewhere
    seen.add(area)
    let best = [area]
    for (const next of [...(edges.get(area) ?? [])].sort()) {
      const tail = chainFrom(next, seen)
      if (tail.length + 1 > best.length) best = [area, ...tail]
    }
    seen.delete(area)
    longest.set(area, best)
    return best
  }
  let chain = []
  for (const area of areas) if (chainFrom(area).length > chain.length) chain = chainFrom(area)
  const importers = new Map(areas.map((a) => [a, []]))
  for (const [from, targets] of edges) for (const to of targets) importers.get(to)?.push(from)
  const fanIn = [...importers]
    .map(([area, from]) => ({ area, importers: from.sort() }))
    .sort((a, b) => b.importers.length - a.importers.length || a.area.localeCompare(b.area))
  return { chain, chainEdges: Math.max(chain.length - 1, 0), fanIn }
}

// The figures over their limits, one line each.
export function areaFaults(figures) {
  const faults = []
  if (figures.chainEdges > MAX_AREA_CHAIN) faults.push(`area chain of ${figures.chainEdges} edges (limit ${MAX_AREA_CHAIN}): ${figures.chain.join(' -> ')}`)
  for (const { area, importers } of figures.fanIn)
    if (importers.length > MAX_AREA_FAN_IN)
      faults.push(`area ${area} imported by ${importers.length} areas (limit ${MAX_AREA_FAN_IN}): ${importers.join(', ')}`)
  return faults
}

function report() {
  const root = FRONTEND
  const staticOnly = process.argv.includes('--static')
  const files = sourceFiles(root)
  const known = new Set(files)
  const fileEdges = new Map()
  const areaEdges = new Map()
  const upward = []
  const areaArrows = []
  const servedByPure = []
  for (const file of files) {
    const targets = importsOf(root, file, staticOnly)
      .map((i) => i.target)
      .filter((t) => known.has(t))
    fileEdges.set(file, new Set(targets))
    for (const target of targets) {
      const [from, to] = [areaOf(file), areaOf(target)]
      if (from && to && from !== to) {
        areaEdges.set(from, (areaEdges.get(from) ?? new Set()).add(to))
        areaArrows.push({ from, to, file })
      }
      const [lf, lt] = [layerOf(file), layerOf(target)]
      if (lf >= 0 && lt > lf) (isPure(target) ? servedByPure : upward).push(`${file} -> ${target}`)
    }
  }

  const areas = [...new Set(files.map(areaOf).filter((a) => a && !a.includes('.')))]
  const areaLoops = loops(areas, areaEdges)
  const fileLoops = loops(files, fileEdges)
  console.log(`imports counted: ${staticOnly ? 'static only' : 'static and lazy import()'}`)
  console.log(`areas in a loop: ${areaLoops.flat().length} of ${areas.length}`)
  for (const loop of areaLoops) {
    console.log(`  ${loop.join(', ')}`)
    for (const { from, to, file } of areaArrows) if (loop.includes(from) && loop.includes(to)) console.log(`    ${from} -> ${to}  (${file})`)
  }
  console.log(`file circles: ${fileLoops.length}`)
  for (const loop of fileLoops) console.log(`  (${loop.length}) ${loop.join(', ')}`)
  console.log(`upward imports: ${upward.length}`)
  for (const arrow of upward) console.log(`  ${arrow}`)
  console.log(`upward imports of pure helpers (allowed): ${servedByPure.length}`)
  for (const arrow of servedByPure) console.log(`  ${arrow}`)
  const figures = areaFigures(root, { staticOnly })
  console.log(`longest area chain: ${figures.chainEdges} edges (limit ${MAX_AREA_CHAIN})`)
  console.log(`  ${figures.chain.join(' -> ')}`)
  console.log(`area fan-in (importing areas, limit ${MAX_AREA_FAN_IN}):`)
  for (const { area, importers } of figures.fanIn)
    if (importers.length > 0) console.log(`  ${String(importers.length).padStart(2)} ${area}: ${importers.join(', ')}`)
}

function check(root) {
  const circles = fileCircles(root)
  for (const circle of circles) console.error(`import circle:\n  ${circle.join('\n  ')}`)
  const faults = areaFaults(areaFigures(root))
  for (const fault of faults) console.error(fault)
  if (circles.length > 0 || faults.length > 0) process.exit(1)
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const at = process.argv.indexOf('--check')
  if (at >= 0) check(resolve(process.argv[at + 1] ?? FRONTEND))
  else report()
}
