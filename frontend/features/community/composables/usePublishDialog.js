// The publish dialog's state: the chosen game, the text, media tiles (compressed pictures
// or one probed video with its cover), uploads that keep their storage ids for a retry,
// and the moment sent in tile order. Object URLs are released as tiles go and on dispose.
import { computed, reactive, ref } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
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

export function usePublishDialog({ repository, uploads, compress, probeVideo, captureFrame, sizeText, notify, urls = URL }) {
  const gameId = ref('')
  const content = ref('')
  const tiles = ref([])
  const restriction = reactive({ restricted: false, reason: '' })
  const publishing = ref(false)
  const uploaded = ref(0)
  let counter = 0

  const processing = computed(() => tiles.value.some((tile) => tile.processing))
  const hasVideo = computed(() => tiles.value.some((tile) => tile.isVideo))
  const pictureCount = computed(() => tiles.value.filter((tile) => !tile.isVideo).length)
  const textCount = computed(() => codePoints(content.value))
  const hint = computed(() => publishHint({ restricted: restriction.restricted, gameId: gameId.value, processing: processing.value }))
  const canPublish = computed(() => !hint.value && !publishing.value && (content.value.trim() !== '' || tiles.value.length > 0))
  const dirty = computed(() => content.value.trim() !== '' || tiles.value.length > 0 || gameId.value !== '')

  const patch = (id, changes) => (tiles.value = tiles.value.map((tile) => (tile.id === id ? { ...tile, ...changes } : tile)))
  const tileOf = (id) => tiles.value.find((tile) => tile.id === id) ?? null
  const release = (tile) => {
    for (const url of [tile.previewUrl, tile.coverUrl]) if (url) urls.revokeObjectURL(url)
  }
  function newTile(file, isVideo) {
    counter += 1
    return {
      id: `media_${counter}`,
      file,
      isVideo,
      previewUrl: urls.createObjectURL(file),
      coverFile: null,
      coverUrl: '',
      processing: true,
      uploading: false,
      progress: 0,
      error: '',
      ossId: '',
      coverOssId: '',
    }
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
    const added = fitting.map((file) => newTile(file, false))
    tiles.value = [...tiles.value, ...added]
    await Promise.all(
      added.map(async (tile) => {
        const ready = await compress(tile.file).catch(() => tile.file)
        if (!tileOf(tile.id)) return
        if (ready !== tile.file) {
          urls.revokeObjectURL(tile.previewUrl)
          patch(tile.id, { file: ready, previewUrl: urls.createObjectURL(ready), processing: false })
        } else patch(tile.id, { processing: false })
      }),
    )
  }

  async function addVideo(file) {
    const refusal = videoRefusal(tiles.value)
    if (refusal) {
      notify.info(refusal)
      return
    }
    const tile = newTile(file, true)
    tiles.value = [...tiles.value, tile]
    const probe = await probeVideo(tile.previewUrl).catch(() => ({ duration: 0, cover: null }))
    if (!tileOf(tile.id)) return
    if (videoTooLong(probe.duration)) {
      notify.warning(PublishTexts.videoTooLong)
      remove(tile.id)
      return
    }
    let cover = probe.cover
    if (!cover) cover = await captureFrame(tile.previewUrl).catch(() => null)
    if (!tileOf(tile.id)) return
    patch(tile.id, { processing: false, coverFile: cover, coverUrl: cover ? urls.createObjectURL(cover) : '' })
  }

  function remove(id) {
    const tile = tileOf(id)
    if (!tile || publishing.value) return
    release(tile)
    tiles.value = tiles.value.filter((other) => other.id !== id)
  }
  function clear() {
    if (publishing.value || processing.value) return
    tiles.value.forEach(release)
    tiles.value = []
  }
  // Dragging one tile over another puts it in that place.
  function move(fromId, toId) {
    const list = [...tiles.value]
    const from = list.findIndex((tile) => tile.id === fromId)
    const to = list.findIndex((tile) => tile.id === toId)
    if (from < 0 || to < 0 || from === to) return
    const [tile] = list.splice(from, 1)
    list.splice(to, 0, tile)
    tiles.value = list
  }

  async function uploadTile(tile) {
    const limit = tile.isVideo ? VIDEO_LIMIT_BYTES : PICTURE_LIMIT_BYTES
    if (tile.file.size > limit) throw new Error(`${tile.isVideo ? '视频不能超过 50MB' : '单张图片不能超过 10MB'}，当前 ${sizeText(tile.file.size)}`)
    patch(tile.id, { uploading: true, progress: 0, error: '' })
    try {
      const answer = await uploads.uploadFile(tile.file, { onProgress: (progress) => patch(tile.id, { progress }) })
      let coverOssId = ''
      if (tile.coverFile && tile.coverFile.size <= PICTURE_LIMIT_BYTES) {
        coverOssId = await uploads
          .uploadFile(tile.coverFile)
          .then((cover) => String(cover?.ossId ?? ''))
          .catch(() => '')
      }
      patch(tile.id, { uploading: false, progress: 1, ossId: String(answer.ossId), coverOssId })
    } catch (error) {
      patch(tile.id, { uploading: false })
      throw error
    }
  }

  // The new moment's id, or null when it was not published (the reason is shown).
  async function publish() {
    if (!canPublish.value) {
      if (hint.value) notify.warning(hint.value)
      return null
    }
    publishing.value = true
    uploaded.value = tiles.value.filter((tile) => tile.ossId).length
    try {
      for (const [index, tile] of tiles.value.entries()) {
        if (tile.ossId) continue
        try {
          await uploadTile(tile)
          uploaded.value += 1
        } catch (error) {
          const reason = errorMessage(error, '')
          patch(tile.id, { error: reason || '上传失败' })
          notify.error(reason ? `第 ${index + 1} 个媒体上传失败：${reason}` : `第 ${index + 1} 个媒体上传失败，可再点发表重试`)
          return null
        }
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
    tiles.value.forEach(release)
    tiles.value = []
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
