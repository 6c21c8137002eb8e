// Prints the front end's import loops: areas that import each other in a loop, file
// circles, and imports that point up the layers. Lint forbids all three; this script
// gives the figures (and the names) when reshaping the tree.
//   node scripts/import-graph.mjs [--static]   (--static leaves out lazy import())
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { LAYERS, PURE_HELPERS } from './layers.mjs'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..')
const staticOnly = process.argv.includes('--static')
const skipDirs = new Set(['node_modules', 'dist', 'public', '__tests__', 'test', 'scripts', 'lint-fixtures'])

function sourceFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    if (statSync(path).isDirectory()) return skipDirs.has(name) ? [] : sourceFiles(path)
    return /\.(js|mjs|vue)$/.test(name) && !name.endsWith('.config.js') ? [relative(root, path)] : []
  })
}

const STATIC = /(?:^|[\s;])(?:import|export)\s[^'"]*?\sfrom\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]/gm
const DYNAMIC = /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g

function importsOf(file) {
  const text = readFileSync(join(root, file), 'utf8')
  const specs = [...text.matchAll(STATIC)].map((m) => m[1] ?? m[2])
  if (!staticOnly) specs.push(...[...text.matchAll(DYNAMIC)].map((m) => m[1]))
  return specs.filter((s) => s.startsWith('.')).map((s) => relative(root, resolve(root, dirname(file), s.replace(/\?.*$/, ''))))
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

const layerOf = (file) => LAYERS.findIndex((layer) => file.startsWith(`${layer}/`))
const areaOf = (file) => (file.startsWith('features/') ? file.split('/')[1] : null)
const isPure = (file) => PURE_HELPERS.includes(file)

const files = sourceFiles(root)
const known = new Set(files)
const fileEdges = new Map()
const areaEdges = new Map()
const upward = []
const areaArrows = []
const servedByPure = []
for (const file of files) {
  const targets = importsOf(file).filter((t) => known.has(t))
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
