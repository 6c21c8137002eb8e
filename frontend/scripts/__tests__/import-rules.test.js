// @vitest-environment node
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { ESLint } from 'eslint'
import { beforeAll, describe, expect, it } from 'vitest'
import config from '../../eslint.config.js'
import { MAX_AREA_CHAIN, MAX_AREA_FAN_IN, areaFaults, areaFigures, fileCircles } from '../import-graph.mjs'
import { scaled } from '../../../tests/waiting.mjs'

// A small tree laid out like the front end, with one file per way of breaking the layers.
const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'lint-fixtures')

const CASES = [
  ['features/beta/deepImport.js', 'an import past another area’s index.js', ['boundaries/dependencies']],
  ['session/areaImport.js', 'an area imported from the session layer', ['boundaries/dependencies']],
  ['shared/format/sizes.js', 'a pure helper that imports a module', ['boundaries/dependencies']],
  ['features/beta/throughIndex.js', 'another area reached through its index.js', []],
  ['features/alpha/index.js', 'an area’s own files', []],
  ['api/pureHelper.js', 'a pure helper imported from a lower layer', []],
]

describe('import rules', { timeout: scaled(60_000) }, () => {
  let results
  beforeAll(async () => {
    const eslint = new ESLint({
      cwd: FIXTURES,
      overrideConfigFile: true,
      overrideConfig: [...config, { settings: { 'boundaries/root-path': FIXTURES } }],
    })
    results = new Map((await eslint.lintFiles(CASES.map(([file]) => file))).map((r) => [r.filePath, r.messages]))
  })

  it.each(CASES)('%s: %s', (file, _what, rules) => {
    const messages = results.get(join(FIXTURES, file))
    expect(messages.map((m) => m.ruleId)).toEqual(rules)
    // Each fault is reported at the import that makes it.
    for (const m of messages) expect(m.line).toBe(2)
  })
})

describe('import circles', () => {
  it('finds a circle closed by a lazy import(), at the imports that close it', () => {
    expect(fileCircles(FIXTURES)).toEqual([
      ['features/gamma/cycleOne.js:2 -> features/gamma/cycleTwo.js', 'features/gamma/cycleTwo.js:2 -> features/gamma/cycleOne.js'],
    ])
  })
})

describe('area chain and fan-in', () => {
  it('measures the chain and the importers through index.js and past it alike', () => {
    const { chain, chainEdges, fanIn } = areaFigures(FIXTURES)
    expect([chain, chainEdges]).toEqual([['beta', 'alpha'], 1])
    expect(fanIn.find((entry) => entry.area === 'alpha').importers).toEqual(['beta'])
    expect(areaFaults({ chain, chainEdges, fanIn })).toEqual([])
  })

  it('names a chain or a fan-in over its limit', () => {
    const chain = Array.from({ length: MAX_AREA_CHAIN + 2 }, (_, i) => `a${i}`)
    const importers = Array.from({ length: MAX_AREA_FAN_IN + 1 }, (_, i) => `b${i}`)
    const faults = areaFaults({
      chain,
      chainEdges: chain.length - 1,
      fanIn: [
        { area: 'hub', importers },
        { area: 'leaf', importers: ['b0'] },
      ],
    })
    expect(faults).toEqual([
      `area chain of ${MAX_AREA_CHAIN + 1} edges (limit ${MAX_AREA_CHAIN}): ${chain.join(' -> ')}`,
      `area hub imported by ${MAX_AREA_FAN_IN + 1} areas (limit ${MAX_AREA_FAN_IN}): ${importers.join(', ')}`,
    ])
  })
})
