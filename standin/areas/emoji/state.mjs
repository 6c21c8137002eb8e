// Custom emoji as the server keeps them: the store's packs with their stickers (images
// in data/emoji/), and per account the favorites, the packs bought or taken, and the
// packs shown in the emoji panel.
import { createHash } from 'node:crypto'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

export const FAVORITES_LIMIT = 300

const PACKS = [
  {
    id: '1001',
    title: '小圆脸日常',
    priceCents: 0,
    colours: ['#ffd54f', '#ffb74d', '#fff176', '#ffe082'],
  },
  {
    id: '1002',
    title: '薄荷心情',
    priceCents: 600,
    colours: ['#80cbc4', '#a5d6a7', '#4db6ac', '#c5e1a5'],
  },
  {
    id: '1003',
    title: '晚霞系列',
    priceCents: 300,
    colours: ['#f48fb1', '#ce93d8', '#ef9a9a', '#b39ddb'],
  },
]
const MOODS = [1, -1, 0, 1.6]
const NAMES = ['开心', '难过', '无语', '大笑']

// { file, colour, mood } of every sticker image (data/emoji/makeImages.mjs draws them).
export const EMOJI_IMAGES = PACKS.flatMap((pack) =>
  pack.colours.map((colour, i) => ({
    file: `s${pack.id}${i + 1}.png`,
    colour,
    mood: MOODS[i],
  })),
)

const folder = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'data', 'emoji')
let images = null
// name -> bytes, read once.
export function emojiImage(name) {
  images ??= new Map(EMOJI_IMAGES.map(({ file }) => [file, readFileSync(join(folder, file))]))
  return images.get(name) ?? null
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex')

// The catalogue: packs in store order and every sticker by id. Addresses are filled in
// per request (`url(file)`), since the server's origin is known only once it listens.
export function emojiCatalogue() {
  const packs = PACKS.map((pack) => ({
    id: pack.id,
    title: pack.title,
    priceCents: pack.priceCents,
    currency: 'CNY',
    stickers: pack.colours.map((_, i) => {
      const file = `s${pack.id}${i + 1}.png`
      return {
        id: `${pack.id}0${i + 1}`,
        packId: pack.id,
        name: NAMES[i],
        file,
        fileHash: sha256(emojiImage(file)),
        assetType: 'png',
      }
    }),
  }))
  return {
    packs,
    pack: (id) => packs.find((pack) => pack.id === id) ?? null,
    sticker: (id) => packs.flatMap((p) => p.stickers).find((s) => s.id === id) ?? null,
  }
}

export function createEmojiStore() {
  const catalogue = emojiCatalogue()
  const accounts = new Map() // account id -> { favorites: [sticker id], owned: [pack id], panel: [pack id], purchases: [{ packId, priceCents, at }] }

  const of = (accountId) => {
    const key = String(accountId)
    if (!accounts.has(key)) {
      // Everyone owns the free packs and shows the first in the panel.
      const free = catalogue.packs.filter((pack) => pack.priceCents === 0).map((pack) => pack.id)
      accounts.set(key, {
        favorites: [],
        owned: [...free],
        panel: free.slice(0, 1),
        purchases: [],
      })
    }
    return accounts.get(key)
  }

  return {
    catalogue,
    of,
    // What an account holds, for the admin API.
    snapshot: (accountId) => structuredClone(of(accountId)),
    clear: () => accounts.clear(),
  }
}
