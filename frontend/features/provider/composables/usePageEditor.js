// The page editor's draft over the operations record: cover, page images, announcement,
// skill text and images, display games and tags; images compressed, held to 5 MiB and
// uploaded with progress; each section saved on its own, and `saveChanged` (Ctrl+S) saving
// every section that differs from the record. Read-only while the desk does not operate.
import { computed, reactive } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
import { TileStatus, isImageFile, useUploadTiles } from '../../../shared/composables/useUploadTiles.js'
import { ProviderDeskFallback } from '../providerDeskRepository.js'
import { tagColour } from '../deskRules.js'

export const PageLimit = Object.freeze({ media: 9, skillImages: 20, announcement: 30, skillText: 120, games: 3, tags: 8, tagLength: 12 })
export const IMAGE_MAX_BYTES = 5 * 1024 * 1024
export const BAD_RESOURCE_ID = '上传返回的资源编号无效，请重新上传'
const UPLOAD_FAILED = Object.freeze({ cover: '上传主页封面失败', media: '上传主页图片失败', skill: '上传技能图片失败' })
const DIGITS = /^[0-9]{1,19}$/
const chars = (value) => [...String(value ?? '')].length

// Tiles show a copy this wide made with the redraw, so the page never parses a large photo.
const PREVIEW_WIDTH = 360

const existing = (item) => ({ ossId: String(item.ossId ?? ''), url: item.url })

// The draft of a record; its pictures are the stored ones ({ ossId, url }), which the
// editor's draft holds as upload tiles.
export function draftOf(record) {
  const profile = record?.profile ?? {}
  const shop = record?.shop ?? {}
  const skillIds = profile.skillImageOssIds ?? []
  return {
    coverAssetId: shop.coverAssetId || 'default',
    coverOssId: shop.coverOssId ?? '',
    coverUrl: shop.coverOssId ? shop.coverUrl : '',
    media: (shop.media ?? []).map(existing),
    announcement: shop.announcement ?? '',
    skillText: profile.skillText ?? '',
    skillImages: (profile.skillImageUrls ?? []).map((url, i) => existing({ ossId: skillIds[i] ?? '', url })),
    displayGameIds: [...(profile.displayGameIds ?? [])],
    tags: (shop.tags ?? []).map((text, i) => ({ text, color: tagColour(shop.tagColors, i) })),
  }
}

const ids = (tiles) => tiles.map((tile) => tile.ossId)
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b)

// Which sections differ from the record.
export function changedSections(draft, record) {
  const base = draftOf(record)
  const sections = []
  if (
    draft.coverAssetId !== base.coverAssetId ||
    draft.coverOssId !== base.coverOssId ||
    draft.announcement.trim() !== base.announcement.trim() ||
    !same(ids(draft.media), ids(base.media))
  )
    sections.push('page')
  if (draft.skillText.trim() !== base.skillText.trim() || !same(ids(draft.skillImages), ids(base.skillImages))) sections.push('skill')
  if (!same(draft.tags, base.tags)) sections.push('tags')
  if (draft.displayGameIds.length > 0 && !same(draft.displayGameIds, base.displayGameIds)) sections.push('games')
  return sections
}

// The refusal of a set of tiles before saving, or ''.
export function tilesRefusal(tiles) {
  if (tiles.some((tile) => tile.status === TileStatus.uploading)) return '图片上传中，请稍候'
  if (tiles.some((tile) => tile.status === TileStatus.failed)) return '有图片尚未上传成功，请删除后重试'
  if (tiles.some((tile) => !DIGITS.test(tile.ossId))) return '主页媒体资源异常，请删除后重新上传'
  return ''
}

/*
 * desk        the desk state (useProviderDesk)
 * repository  the desk repository
 * uploads     { uploadFile(file, { onProgress }) -> { ossId, url } }
 * compress    (file, { previewWidth, onPreview(blob) }) -> Promise<File>
 * sizeText    (bytes) -> "4.2MB"
 * notify      (text, tone?)
 */
export function usePageEditor({ desk, repository, uploads, compress, sizeText = (bytes) => `${bytes}B`, notify = () => {}, urls = URL }) {
  const base = draftOf(desk.state.record)
  const pictures = (listName, kind) =>
    useUploadTiles({
      upload: (file, { onProgress, onPreview }) => upload(kind, file, { onProgress, onPreview }),
      max: PageLimit[listName],
      accept: isImageFile,
      texts: { failed: UPLOAD_FAILED[kind] },
      kept: base[listName],
      preview: false,
      urls,
    })
  const tileSets = { media: pictures('media', 'media'), skillImages: pictures('skillImages', 'skill') }
  // The picture lists read as the tiles themselves.
  const draft = reactive({ ...base, media: tileSets.media.tiles, skillImages: tileSets.skillImages.tiles })
  const saving = reactive({ page: false, skill: false, games: false, tags: false })
  const readOnly = computed(() => !desk.operating.value)

  function reset() {
    const { media, skillImages, ...rest } = draftOf(desk.state.record)
    Object.assign(draft, rest)
    tileSets.media.reset(media)
    tileSets.skillImages.reset(skillImages)
  }
  const changed = computed(() => changedSections(draft, desk.state.record))

  // Checks, compresses and uploads one picture; a tile's preview is the redraw's small copy,
  // else the picked file once it is checked.
  async function upload(kind, file, { onProgress, onPreview } = {}) {
    try {
      const ready = await compress(file, onPreview ? { previewWidth: PREVIEW_WIDTH, onPreview } : {}).catch(() => file)
      onPreview?.(file)
      if (ready.size > IMAGE_MAX_BYTES) throw new Error(`单张图片不能超过 5MB，当前 ${sizeText(ready.size)}`)
      const answer = await uploads.uploadFile(ready, { onProgress })
      const ossId = String(answer?.ossId ?? '')
      if (!DIGITS.test(ossId)) throw new Error(BAD_RESOURCE_ID)
      return { ossId, url: answer.url || '' }
    } catch (error) {
      const own = error instanceof Error && (error.message.startsWith('单张图片') || error.message === BAD_RESOURCE_ID)
      throw new Error(own ? error.message : errorMessage(error, UPLOAD_FAILED[kind]), { cause: error })
    }
  }

  // Adds pictures to `media` or `skillImages`, up to the limit; each failure is said.
  async function addImages(listName, files) {
    if (readOnly.value) return
    const { added, refused, settled } = tileSets[listName].add(files)
    if (refused.type.length) notify('请选择图片文件', 'error')
    if (refused.count.length) notify(listName === 'media' ? '主页图片最多上传 9 张' : '技能图片最多上传 20 张', 'error')
    await settled
    for (const tile of added) if (tile.status === TileStatus.failed) notify(tile.error, 'error')
  }

  async function uploadCover(file) {
    if (readOnly.value || !file) return
    if (!isImageFile(file)) return notify('请选择图片文件', 'error')
    try {
      const { ossId } = await upload('cover', file)
      Object.assign(draft, { coverOssId: ossId, coverUrl: urls.createObjectURL(file), coverAssetId: 'default' })
    } catch (error) {
      notify(error.message, 'error')
    }
  }
  const chooseTheme = (id) => !readOnly.value && Object.assign(draft, { coverAssetId: id, coverOssId: '', coverUrl: '' })
  const chooseCertified = (image) => !readOnly.value && Object.assign(draft, { coverOssId: image.ossId, coverUrl: image.url, coverAssetId: 'default' })

  // A tile moves or leaves (not while its upload runs) unless the page is read-only.
  const move = (listName, index, step) => !readOnly.value && tileSets[listName].move(draft[listName][index], step)
  const remove = (listName, index) => !readOnly.value && tileSets[listName].remove(draft[listName][index])

  // Answers the refusal or ''.
  function addTag(value) {
    const text = String(value ?? '').trim()
    if (readOnly.value || !text) return ''
    if (chars(text) > PageLimit.tagLength) return '单个标签不能超过 12 个字'
    if (draft.tags.length >= PageLimit.tags) return '主页标签最多添加 8 个'
    if (draft.tags.some((tag) => tag.text === text)) return ''
    draft.tags.push({ text, color: tagColour([], draft.tags.length) })
    return ''
  }
  const removeTag = (index) => !readOnly.value && draft.tags.splice(index, 1)

  function toggleGame(gameId) {
    if (readOnly.value) return
    const at = draft.displayGameIds.indexOf(gameId)
    if (at >= 0) draft.displayGameIds.splice(at, 1)
    else if (draft.displayGameIds.length >= PageLimit.games) notify('最多同时展示 3 个游戏', 'error')
    else draft.displayGameIds.push(gameId)
  }

  async function run(section, fallback, success, work) {
    if (readOnly.value || saving[section]) return false
    saving[section] = true
    try {
      await work()
      notify(success)
      await desk.load({ quiet: true })
      return true
    } catch (error) {
      notify(errorMessage(error, fallback), 'error')
      await desk.load({ quiet: true })
      return false
    } finally {
      saving[section] = false
    }
  }
  const versions = () => ({ profileVersion: desk.state.record.profile.version, shopVersion: desk.state.record.shop?.version ?? 0 })

  function savePage() {
    const refusal = tilesRefusal(draft.media)
    if (refusal) return (notify(refusal, 'error'), false)
    if (chars(draft.announcement.trim()) > PageLimit.announcement) return (notify('公告最多 30 个字', 'error'), false)
    return run('page', ProviderDeskFallback.page, '大神主页已保存并发布', () =>
      repository.savePage({
        primaryGameId: desk.state.record.profile.primaryGameId,
        announcement: draft.announcement.trim(),
        coverAssetId: draft.coverAssetId,
        coverOssId: draft.coverOssId || null,
        mediaOssIds: ids(draft.media),
        ...versions(),
      }),
    )
  }
  function saveSkill() {
    const refusal = tilesRefusal(draft.skillImages)
    if (refusal) return (notify(refusal, 'error'), false)
    return run('skill', ProviderDeskFallback.skill, '游戏技能已保存', () =>
      repository.saveSkill({ skillText: draft.skillText.trim(), skillImageOssIds: ids(draft.skillImages), profileVersion: versions().profileVersion }),
    )
  }
  function saveGames() {
    if (draft.displayGameIds.length === 0) return (notify('至少选择 1 个展示游戏', 'error'), false)
    return run('games', ProviderDeskFallback.displayGames, '展示游戏已保存', () =>
      repository.saveDisplayGames({ displayGameIds: [...draft.displayGameIds], profileVersion: versions().profileVersion }),
    )
  }
  function saveTags() {
    return run('tags', ProviderDeskFallback.tags, '主页标签已保存', () =>
      repository.saveTags({ tags: draft.tags.map((tag) => tag.text), tagColors: draft.tags.map((tag) => tag.color), shopVersion: versions().shopVersion }),
    )
  }

  // Each changed section in turn, each with the versions the previous save left.
  async function saveChanged() {
    const savers = { page: savePage, skill: saveSkill, tags: saveTags, games: saveGames }
    const sections = changed.value
    for (const section of sections) if (!(await savers[section]())) return false
    return sections.length > 0
  }

  return {
    draft,
    saving,
    readOnly,
    changed,
    reset,
    addImages,
    uploadCover,
    chooseTheme,
    chooseCertified,
    move,
    remove,
    addTag,
    removeTag,
    toggleGame,
    savePage,
    saveSkill,
    saveGames,
    saveTags,
    saveChanged,
  }
}
