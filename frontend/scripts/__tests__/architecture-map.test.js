// @vitest-environment node
import { readFileSync, readdirSync, statSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'

// The map stays a map: short enough to read in one sitting, and with a row for every area
// folder, so a newcomer finds each area from it.
const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..')
const MAP = join(ROOT, 'docs', 'architecture.md')
const FEATURES = join(ROOT, 'frontend', 'features')
const LIMIT_BYTES = 60 * 1024

const areaFolders = () =>
  readdirSync(FEATURES)
    .filter((name) => name !== '__tests__' && statSync(join(FEATURES, name)).isDirectory())
    .sort()

// The first cell of each row of the table under "## Front-end areas".
function areaRows(text) {
  const start = text.indexOf('\n## Front-end areas')
  if (start < 0) return []
  const end = text.indexOf('\n## ', start + 1)
  const section = text.slice(start, end < 0 ? undefined : end)
  return [...section.matchAll(/^\| `([^`]+)` \|/gm)].map((match) => match[1]).sort()
}

describe('docs/architecture.md', () => {
  const text = readFileSync(MAP, 'utf8')

  it(`stays under ${LIMIT_BYTES / 1024} KB`, () => {
    expect(Buffer.byteLength(text, 'utf8')).toBeLessThan(LIMIT_BYTES)
  })

  it('has one row per folder of frontend/features, and none for a folder that is gone', () => {
    expect(areaRows(text)).toEqual(areaFolders())
  })

  it('reads the rows of the area table only', () => {
    const sample = [
      '| `app/` | not an area |',
      '## Front-end areas',
      '| area | owns |',
      '|---|---|',
      '| `chat` | x |',
      '| `orders` | y |',
      '## Next',
      '| `later` | z |',
    ].join('\n')
    expect(areaRows(`\n${sample}`)).toEqual(['chat', 'orders'])
  })
})
