/*
 * Picked files as upload tiles: the bounds (type, size, count), a preview, the upload with
 * its progress, retry, remove and moving a tile, and the check before submitting, whose "some failed" is
 * said once so that a second submit goes on with the uploaded ones. Each area says its
 * own refusals: add() answers which files were refused and why.
 *
 * A tile: { id, file, name, size, preview, status, progress (0..1), ossId, url, error, kept }.
 */
import { computed, reactive, ref } from 'vue'
import { errorMessage } from '../../api/envelope.js'

export const TileStatus = Object.freeze({ waiting: 'waiting', uploading: 'uploading', done: 'done', failed: 'failed' })

export const isImageFile = (file) => String(file?.type ?? '').startsWith('image/')
export const DIGITS_ID = /^[0-9]+$/

let seed = 0

/*
 * upload(file, { onProgress(fraction), onPreview(blob) }) -> { ossId, url }, where onPreview
 * gives a tile without a preview (preview: false) its picture, say a small redrawn copy;
 * max: the count (or a getter);
 * maxBytes(file) or a number; accept(file); checkId(ossId, answer) -> true for an answer the
 * caller takes; immediate: upload on add; texts: { failed, badId }; kept: tiles already
 * stored ({ ossId, url, preview }); makeId(file); urls: createObjectURL / revokeObjectURL.
 * Files to compress are compressed before add(), so the size bound holds for what is sent.
 */
export function useUploadTiles({
  upload,
  max = Infinity,
  maxBytes = Infinity,
  accept = () => true,
  checkId = (ossId) => ossId !== '',
  immediate = true,
  texts = {},
  kept = [],
  preview = true,
  urls = URL,
  makeId = () => `tile-${++seed}`,
}) {
  const failedText = texts.failed ?? '上传失败'
  const limit = () => (typeof max === 'function' ? max() : max)
  const bytesOf = (file) => (typeof maxBytes === 'function' ? maxBytes(file) : maxBytes)
  const keptTiles = (entries) =>
    entries.map((entry) =>
      reactive({
        id: `kept-${++seed}`,
        file: null,
        name: entry.name ?? '',
        size: 0,
        preview: entry.preview ?? entry.url ?? '',
        status: TileStatus.done,
        progress: 1,
        ossId: String(entry.ossId),
        url: entry.url ?? '',
        error: '',
        kept: true,
      }),
    )
  const tiles = ref(keptTiles(kept))
  const warned = ref(false)
  // What a submit awaits: the uploads in flight.
  const running = new Map()

  const uploading = computed(() => tiles.value.some((tile) => tile.status === TileStatus.uploading))
  const failed = computed(() => tiles.value.filter((tile) => tile.status === TileStatus.failed))
  const done = computed(() => tiles.value.filter((tile) => tile.status === TileStatus.done))
  const free = computed(() => Math.max(0, limit() - tiles.value.length))
  const ossIds = computed(() => done.value.map((tile) => tile.ossId))

  const present = (tile) => tiles.value.includes(tile)

  function send(tile) {
    if (tile.status === TileStatus.done) return Promise.resolve(true)
    if (running.has(tile)) return running.get(tile)
    Object.assign(tile, { status: TileStatus.uploading, progress: 0, error: '', ossId: '' })
    const work = (async () => {
      try {
        const answer = await upload(tile.file, {
          onProgress: (fraction) => present(tile) && (tile.progress = fraction),
          onPreview: (blob) => present(tile) && !tile.preview && (tile.preview = urls.createObjectURL(blob)),
        })
        const ossId = String(answer?.ossId ?? '').trim()
        if (!checkId(ossId, answer)) throw new Error(texts.badId ?? failedText)
        Object.assign(tile, { status: TileStatus.done, progress: 1, ossId, url: String(answer?.url ?? '') })
        return true
      } catch (error) {
        Object.assign(tile, { status: TileStatus.failed, error: errorMessage(error, failedText) })
        return false
      } finally {
        running.delete(tile)
      }
    })()
    running.set(tile, work)
    return work
  }

  /*
   * Takes the files that fit: of an accepted type, within the size, as many as there are
   * free places (a refused file takes none). Answers { added, refused: { type, size, count },
   * settled: the uploads started }.
   */
  function add(list) {
    const refused = { type: [], size: [], count: [] }
    const ready = []
    for (const file of [...(list ?? [])]) {
      if (!accept(file)) refused.type.push(file)
      else if (file.size > bytesOf(file)) refused.size.push(file)
      else ready.push(file)
    }
    const room = free.value
    refused.count = ready.slice(room)
    const added = ready.slice(0, room).map((file) =>
      reactive({
        id: makeId(file),
        file,
        name: file.name ?? '',
        size: file.size,
        preview: preview ? urls.createObjectURL(file) : '',
        status: TileStatus.waiting,
        progress: 0,
        ossId: '',
        url: '',
        error: '',
        kept: false,
      }),
    )
    tiles.value = [...tiles.value, ...added]
    const settled = Promise.all(immediate ? added.map(send) : [])
    return { added, refused, settled }
  }

  // Answers true once the tile is stored.
  const retry = (tile) => (present(tile) && tile.status !== TileStatus.uploading ? send(tile) : Promise.resolve(false))

  // A tile leaves unless its upload runs.
  function remove(tile) {
    if (!present(tile) || tile.status === TileStatus.uploading) return false
    release(tile)
    tiles.value = tiles.value.filter((entry) => entry !== tile)
    return true
  }

  // Moves a tile `step` places earlier (negative) or later; false when that is past an end.
  function move(tile, step) {
    const from = tiles.value.indexOf(tile)
    const to = from + step
    if (from < 0 || step === 0 || to < 0 || to >= tiles.value.length) return false
    const list = tiles.value.filter((entry) => entry !== tile)
    list.splice(to, 0, tile)
    tiles.value = list
    return true
  }

  function release(tile) {
    if (tile.file && tile.preview) urls.revokeObjectURL(tile.preview)
  }

  // Starts again from the tiles already stored ({ ossId, url, name, preview }).
  function reset(entries = []) {
    tiles.value.forEach(release)
    tiles.value = keptTiles(entries)
    warned.value = false
  }
  const clear = () => reset()

  // Uploads the tiles not stored yet, in order, stopping at the first failure; true when all are stored.
  async function uploadAll() {
    for (const tile of [...tiles.value]) if (present(tile) && !(await send(tile))) return false
    return true
  }

  /*
   * Before submitting: 'uploading' while one runs; 'failed' the first time some failed
   * (the caller asks "submit anyway?"); then 'ready', and the caller sends `ossIds`.
   */
  function readiness() {
    if (uploading.value) return 'uploading'
    if (failed.value.length && !warned.value) {
      warned.value = true
      return 'failed'
    }
    return 'ready'
  }

  return { tiles, uploading, failed, done, free, ossIds, warned, add, retry, remove, move, reset, clear, uploadAll, readiness }
}
