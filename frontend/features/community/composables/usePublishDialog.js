// The publish dialog's state: the chosen game, the text, media tiles (compressed pictures
// or one probed video with its cover) on the shared upload tiles, uploaded on publishing
// in tile order and keeping their storage ids for a retry. Object URLs are released as
// tiles go and on dispose.
import { computed, reactive, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { TileStatus, useUploadTiles } from '../../../shared/composables/useUploadTiles.js'
import {
  MAX_TEXT,
  PICTURE_LIMIT_BYTES,
  PublishTexts,
  VIDEO_LIMIT_BYTES,
  codePoints,
  mediaKindOf,
  momentTypeOf,
  picturesThatFit,
  publishHint,
  videoRefusal,
  videoTooLong,
} from '../publishRules.js'

const UPLOAD_FAILED = '上传失败'

export function usePublishDialog({ repository, uploads, compress, probeVideo, captureFrame, sizeText, notify, urls = URL }) {
  const gameId = ref('')
  const content = ref('')
  const restriction = reactive({ restricted: false, reason: '' })
  const publishing = ref(false)
  let counter = 0
  const media = useUploadTiles({
    upload: (file, { onProgress }) => uploadMedia(file, onProgress),
    immediate: false,
    texts: { failed: UPLOAD_FAILED },
    urls,
    makeId: () => `media_${(counter += 1)}`,
  })
  // A tile beyond the helper's fields: { isVideo, processing, coverFile, coverUrl, coverOssId }.
  const tiles = media.tiles
  const uploaded = computed(() => media.done.value.length)

  const processing = computed(() => tiles.value.some((tile) => tile.processing))
  const hasVideo = computed(() => tiles.value.some((tile) => tile.isVideo))
  const pictureCount = computed(() => tiles.value.filter((tile) => !tile.isVideo).length)
  const textCount = computed(() => codePoints(content.value))
  const hint = computed(() => publishHint({ restricted: restriction.restricted, gameId: gameId.value, processing: processing.value }))
  const canPublish = computed(() => !hint.value && !publishing.value && (content.value.trim() !== '' || tiles.value.length > 0))
  const dirty = computed(() => content.value.trim() !== '' || tiles.value.length > 0 || gameId.value !== '')

  const tileOf = (id) => tiles.value.find((tile) => tile.id === id) ?? null
  const present = (tile) => tiles.value.includes(tile)
  const releaseCover = (tile) => tile.coverUrl && urls.revokeObjectURL(tile.coverUrl)
  // The tiles of `files`, still processing.
  function addTiles(files, isVideo) {
    const { added } = media.add(files)
    for (const tile of added) Object.assign(tile, { isVideo, processing: true, coverFile: null, coverUrl: '', coverOssId: '' })
    return added
  }

  function setText(value) {
    const points = [...String(value ?? '')]
    content.value = points.length > MAX_TEXT ? points.slice(0, MAX_TEXT).join('') : String(value ?? '')
  }

  async function addPictures(files) {
    const { files: fitting, info } = picturesThatFit(tiles.value, [...files])
    if (!fitting.length) {
      if (info) notify.info(info)
      return
    }
    await Promise.all(
      addTiles(fitting, false).map(async (tile) => {
        const ready = await compress(tile.file).catch(() => tile.file)
        if (!present(tile)) return
        if (ready !== tile.file) {
          urls.revokeObjectURL(tile.preview)
          Object.assign(tile, { file: ready, size: ready.size, preview: urls.createObjectURL(ready) })
        }
        tile.processing = false
      }),
    )
  }

  async function addVideo(file) {
    const refusal = videoRefusal(tiles.value)
    if (refusal) {
      notify.info(refusal)
      return
    }
    const [tile] = addTiles([file], true)
    const probe = await probeVideo(tile.preview).catch(() => ({ duration: 0, cover: null }))
    if (!present(tile)) return
    if (videoTooLong(probe.duration)) {
      notify.warning(PublishTexts.videoTooLong)
      remove(tile.id)
      return
    }
    let cover = probe.cover
    if (!cover) cover = await captureFrame(tile.preview).catch(() => null)
    if (!present(tile)) return
    Object.assign(tile, { processing: false, coverFile: cover, coverUrl: cover ? urls.createObjectURL(cover) : '' })
  }

  function remove(id) {
    const tile = tileOf(id)
    if (tile && !publishing.value && media.remove(tile)) releaseCover(tile)
  }
  function clear() {
    if (publishing.value || processing.value) return
    tiles.value.forEach(releaseCover)
    media.clear()
  }
  // Dragging one tile over another puts it in that place.
  function move(fromId, toId) {
    const tile = tileOf(fromId)
    const to = tiles.value.findIndex((other) => other.id === toId)
    if (tile && to >= 0) media.move(tile, to - tiles.value.indexOf(tile))
  }

  // The video's cover goes up with it; a cover that fails to go up is left out.
  async function uploadMedia(file, onProgress) {
    const tile = tiles.value.find((entry) => entry.file === file)
    const limit = tile.isVideo ? VIDEO_LIMIT_BYTES : PICTURE_LIMIT_BYTES
    if (file.size > limit) throw new Error(`${tile.isVideo ? '视频不能超过 50MB' : '单张图片不能超过 10MB'}，当前 ${sizeText(file.size)}`)
    const answer = await uploads.uploadFile(file, { onProgress })
    tile.coverOssId = ''
    if (tile.coverFile && tile.coverFile.size <= PICTURE_LIMIT_BYTES) {
      tile.coverOssId = await uploads
        .uploadFile(tile.coverFile)
        .then((cover) => String(cover?.ossId ?? ''))
        .catch(() => '')
    }
    return answer
  }

  // The new moment's id, or null when it was not published (the reason is shown).
  async function publish() {
    if (!canPublish.value) {
      if (hint.value) notify.warning(hint.value)
      return null
    }
    publishing.value = true
    try {
      if (!(await media.uploadAll())) {
        const index = tiles.value.findIndex((tile) => tile.status === TileStatus.failed)
        const reason = tiles.value[index]?.error ?? UPLOAD_FAILED
        notify.error(reason !== UPLOAD_FAILED ? `第 ${index + 1} 个媒体上传失败：${reason}` : `第 ${index + 1} 个媒体上传失败，可再点发表重试`)
        return null
      }
      const shown = tiles.value
      const id = await repository.add({
        momentsType: momentTypeOf(content.value, shown),
        content: content.value.trim(),
        gameId: gameId.value,
        mediaKind: mediaKindOf(shown),
        media: shown.map((tile) => ({ ossId: tile.ossId, coverOssId: tile.coverOssId })),
      })
      notify.success('发布成功')
      return id
    } catch (error) {
      notify.error(errorMessage(error, '发布动态失败'))
      return null
    } finally {
      publishing.value = false
    }
  }

  function dispose() {
    tiles.value.forEach(releaseCover)
    media.reset()
  }

  return {
    gameId,
    content,
    tiles,
    restriction,
    publishing,
    uploaded,
    processing,
    hasVideo,
    pictureCount,
    textCount,
    hint,
    canPublish,
    dirty,
    setText,
    addPictures,
    addVideo,
    remove,
    clear,
    move,
    publish,
    dispose,
  }
}
