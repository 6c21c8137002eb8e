// A lazy picture is marked lazy before it gets its address: set first, the address starts
// an eager load there and then, which for a picture still in the browser's memory cache
// (a list opened again after a reload) costs milliseconds per picture in the task that
// draws the list.
import { readFileSync, readdirSync } from 'node:fs'
import { dirname, join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterEach, describe, expect, it } from 'vitest'
import { mount, unmountAll } from '../../test/mount.js'
import CommunityMediaGrid from '../../features/community/components/CommunityMediaGrid.vue'
import PublicProviderCard from '../../features/market/components/PublicProviderCard.vue'

const FRONTEND = join(dirname(fileURLToPath(import.meta.url)), '..', '..')

function vueFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name === 'node_modules' || entry.name === 'dist' || entry.name.startsWith('.')) return []
    const path = join(dir, entry.name)
    return entry.isDirectory() ? vueFiles(path) : entry.name.endsWith('.vue') ? [path] : []
  })
}

// The `loading` each picture had when its address was set, in order.
function loadingAtAddress(draw) {
  const descriptor = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src')
  const seen = []
  Object.defineProperty(HTMLImageElement.prototype, 'src', {
    ...descriptor,
    set(value) {
      seen.push(this.getAttribute('loading'))
      descriptor.set.call(this, value)
    },
  })
  try {
    draw()
  } finally {
    Object.defineProperty(HTMLImageElement.prototype, 'src', descriptor)
  }
  return seen
}

afterEach(unmountAll)

describe('lazy pictures', () => {
  it.each([
    ['a moment’s pictures', CommunityMediaGrid, { media: [1, 2, 3].map((n) => ({ kind: 'image', url: `https://cdn.test/p${n}.png` })) }, 3],
    [
      'a provider card’s cover',
      PublicProviderCard,
      {
        provider: {
          publicUserId: 'u1',
          displayName: '大神',
          coverUrl: 'https://cdn.test/cover.png',
          displayGameIds: [],
          packages: [],
          badges: [],
          averageRating: null,
        },
      },
      1,
    ],
  ])('%s: lazy when the address is set', (_, component, props, count) => {
    const seen = loadingAtAddress(() => mount(component, props))
    expect(seen).toEqual(Array(count).fill('lazy'))
  })

  it('every template names loading="lazy" before the address', () => {
    const late = []
    for (const file of vueFiles(FRONTEND)) {
      for (const [tag] of readFileSync(file, 'utf8').matchAll(/<img\b[^>]*>/g)) {
        const lazy = tag.indexOf('loading="lazy"')
        if (lazy >= 0 && lazy > tag.search(/\s:?src=/)) late.push(`${relative(FRONTEND, file)}: ${tag}`)
      }
    }
    expect(late).toEqual([])
  })
})
