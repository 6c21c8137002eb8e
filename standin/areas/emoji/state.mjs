// Custom emoji as the server keeps them: the store's packs with their stickers (images
// in data/emoji/), and per account the favorites, the packs bought or taken, the packs
// shown in the emoji panel and the paid purchases by request id. The admin API may add
// large packs whose stickers reuse the committed images under names of their own.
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
    // Every account holds it from the start.
    granted: true,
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
  {
    id: '1004',
    title: '云朵小分队',
    priceCents: 0,
    colours: ['#90caf9', '#b3e5fc', '#81d4fa', '#bbdefb'],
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
const committedImage = (name) => {
  images ??= new Map(EMOJI_IMAGES.map(({ file }) => [file, readFileSync(join(folder, file))]))
  return images.get(name) ?? null
}
// A generated pack's sticker "g<pack id>x<n>.png" shows committed image n among them all.
const GENERATED_FILE = /^g\d+x(\d+)\.png$/
// name -> bytes, read once.
export function emojiImage(name) {
  const generated = GENERATED_FILE.exec(name)
  if (!generated) return committedImage(name)
  return committedImage(EMOJI_IMAGES[Number(generated[1]) % EMOJI_IMAGES.length].file)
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
    granted: pack.granted === true,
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
  const seeded = packs.length
  let nextGeneratedId = 2001
  const stickers = new Map(packs.flatMap((pack) => pack.stickers.map((sticker) => [sticker.id, sticker])))
  return {
    packs,
    pack: (id) => packs.find((pack) => pack.id === id) ?? null,
    sticker: (id) => stickers.get(id) ?? null,
    // A pack of `stickerCount` stickers (ids "<pack id><n, six digits>"), last in the store.
    addPack({ title, priceCents, stickerCount }) {
      const id = String(nextGeneratedId++)
      const pack = { id, title, priceCents, currency: 'CNY', granted: false, stickers: [] }
      for (let n = 1; n <= stickerCount; n++) {
        const file = `g${id}x${n}.png`
        const sticker = { id: `${id}${String(n).padStart(6, '0')}`, packId: id, name: `贴纸${n}`, file, fileHash: sha256(emojiImage(file)), assetType: 'png' }
        pack.stickers.push(sticker)
        stickers.set(sticker.id, sticker)
      }
      packs.push(pack)
      return pack
    },
    // Back to the seeded packs.
    reset() {
      for (const pack of packs.splice(seeded)) for (const sticker of pack.stickers) stickers.delete(sticker.id)
      nextGeneratedId = 2001
    },
  }
}

export function createEmojiStore() {
  const catalogue = emojiCatalogue()
  // account id -> { favorites: [sticker id], owned: [pack id], panel: [pack id],
  //   purchases: [{ packId, priceCents, at }], answers: Map(request id -> { packId, result }) }
  const accounts = new Map()

  const of = (accountId) => {
    const key = String(accountId)
    if (!accounts.has(key)) {
      // Everyone holds the granted packs and shows them in the panel.
      const granted = catalogue.packs.filter((pack) => pack.granted).map((pack) => pack.id)
      accounts.set(key, {
        favorites: [],
        owned: [...granted],
        panel: [...granted],
        purchases: [],
        answers: new Map(),
      })
    }
    return accounts.get(key)
  }

  return {
    catalogue,
    of,
    // What an account holds, for the admin API.
    snapshot: (accountId) => {
      const { answers, ...holdings } = of(accountId)
      return structuredClone(holdings)
    },
    clear: () => {
      accounts.clear()
      catalogue.reset()
    },
  }
}
