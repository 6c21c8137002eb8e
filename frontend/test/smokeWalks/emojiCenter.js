// The desktop smoke test's walk of popup "emojicenter": the emoji center opened on a pack,
// and where its stickers and covers came from logged once the file cache's downloads are done.
import { until } from '../../app/testHooks.js'
import { OPEN_EMOJI_PACK_EVENT, raisePageEvent } from '../../app/events.js'
import { frontendDebugLog } from '../../app/shell.js'
import { desktopEmojiFileCache } from '../../features/emoji/index.js'

const WAIT_MS = 30_000
const PACK_ID = '1001'

const local = (img) => img.getAttribute('src')?.startsWith('blob:') === true

export async function showEmojiCenter(_name, { timeFactor = 1 } = {}) {
  const log = (line) => frontendDebugLog(`emoji center: ${line}`)
  const stretch = Number.isFinite(timeFactor) ? Math.max(1, timeFactor) : 1
  const home = await until(() => document.querySelector('[data-testid="workspace-home"]'), WAIT_MS * stretch)
  if (!home) {
    await log('failed: no workspace')
    throw new Error('no workspace')
  }
  raisePageEvent(OPEN_EMOJI_PACK_EVENT, { packId: PACK_ID })
  const stickers = () => [...document.querySelectorAll('[data-testid="emoji-sticker"] img')]
  const covers = () => [...document.querySelectorAll('[data-testid="emoji-card"] .emoji-cover img')]
  // Shown, every sticker from the cache, every card's cover looked up, and nothing left
  // downloading.
  await until(() => {
    const total = Number(document.querySelector('[data-testid="emoji-stickers"]')?.dataset.stickerTotal ?? -1)
    const shown = stickers()
    const cards = document.querySelectorAll('[data-testid="emoji-card"]').length
    const pending = desktopEmojiFileCache.pending
    return (
      total > 0 &&
      shown.length === total &&
      shown.every(local) &&
      cards > 0 &&
      covers().length === cards &&
      pending.running + pending.queued + pending.downloads === 0
    )
  }, WAIT_MS * stretch)
  const state = {
    supported: desktopEmojiFileCache.isSupported(),
    stickers: stickers().length,
    localStickers: stickers().filter(local).length,
    covers: covers().length,
    localCovers: covers().filter(local).length,
  }
  await log(JSON.stringify(state))
  return 'main'
}
