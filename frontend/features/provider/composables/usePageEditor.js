// The page editor's draft over the operations record: cover, page images, announcement,
// skill text and images, display games and tags; images compressed, held to 5 MiB and
// uploaded with progress; each section saved on its own, and `saveChanged` (Ctrl+S) saving
// every section that differs from the record. Read-only while the desk does not operate.
import { computed, reactive } from 'vue'
import { errorMessage } from '../../../api/envelope.js'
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

export const Tile = Object.freeze({ done: 'done', uploading: 'uploading', failed: 'failed' })
const existing = (item) => ({ key: `old-${item.ossId || item.url}`, ossId: item.ossId, url: item.url, status: Tile.done, progress: 100 })

// The draft of a record.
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
  if (tiles.some((tile) => tile.status === Tile.uploading)) return '图片上传中，请稍候'
  if (tiles.some((tile) => tile.status === Tile.failed)) return '有图片尚未上传成功，请删除后重试'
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
  const draft = reactive(draftOf(desk.state.record))
  const saving = reactive({ page: false, skill: false, games: false, tags: false })
  const readOnly = computed(() => !desk.operating.value)
  let sequence = 0

  function reset() {
    Object.assign(draft, draftOf(desk.state.record))
  }
  const changed = computed(() => changedSections(draft, desk.state.record))

  // Checks, compresses and uploads one picture into a tile of `list` (or the cover).
  async function upload(kind, file, tile) {
    try {
      const onPreview = (blob) => tile && !tile.url && (tile.url = urls.createObjectURL(blob))
      const ready = await compress(file, tile ? { previewWidth: PREVIEW_WIDTH, onPreview } : {}).catch(() => file)
      if (tile && !tile.url) tile.url = urls.createObjectURL(file)
      if (ready.size > IMAGE_MAX_BYTES) throw new Error(`单张图片不能超过 5MB，当前 ${sizeText(ready.size)}`)
      const answer = await uploads.uploadFile(ready, { onProgress: (fraction) => tile && (tile.progress = Math.round(fraction * 100)) })
      const ossId = String(answer?.ossId ?? '')
      if (!DIGITS.test(ossId)) throw new Error(BAD_RESOURCE_ID)
      return { ossId, url: answer.url || (tile?.url ?? '') }
    } catch (error) {
      const own = error instanceof Error && (error.message.startsWith('单张图片') || error.message === BAD_RESOURCE_ID)
      throw new Error(own ? error.message : errorMessage(error, UPLOAD_FAILED[kind]), { cause: error })
    }
  }

  // Adds pictures to `media` or `skillImages`, up to the limit.
  async function addImages(listName, files) {
    if (readOnly.value) return
    const list = [...(files ?? [])]
    if (list.some((file) => !String(file?.type).startsWith('image/'))) notify('请选择图片文件', 'error')
    const images = list.filter((file) => String(file?.type).startsWith('image/'))
    const max = listName === 'media' ? PageLimit.media : PageLimit.skillImages
    const room = max - draft[listName].length
    if (images.length > room) notify(listName === 'media' ? '主页图片最多上传 9 张' : '技能图片最多上传 20 张', 'error')
    const kind = listName === 'media' ? 'media' : 'skill'
    await Promise.all(
      images.slice(0, Math.max(0, room)).map(async (file) => {
        const tile = reactive({ key: `new-${(sequence += 1)}`, ossId: '', url: '', status: Tile.uploading, progress: 0 })
        draft[listName].push(tile)
        try {
          const { ossId } = await upload(kind, file, tile)
          Object.assign(tile, { ossId, status: Tile.done, progress: 100 })
        } catch (error) {
          tile.status = Tile.failed
          notify(error.message, 'error')
        }
      }),
    )
  }

  async function uploadCover(file) {
    if (readOnly.value || !file) return
    if (!String(file.type).startsWith('image/')) return notify('请选择图片文件', 'error')
    try {
      const { ossId } = await upload('cover', file, null)
      Object.assign(draft, { coverOssId: ossId, coverUrl: urls.createObjectURL(file), coverAssetId: 'default' })
    } catch (error) {
      notify(error.message, 'error')
    }
  }
  const chooseTheme = (id) => !readOnly.value && Object.assign(draft, { coverAssetId: id, coverOssId: '', coverUrl: '' })
  const chooseCertified = (image) => !readOnly.value && Object.assign(draft, { coverOssId: image.ossId, coverUrl: image.url, coverAssetId: 'default' })

  function move(listName, index, step) {
    const list = draft[listName]
    const to = index + step
    if (readOnly.value || to < 0 || to >= list.length) return
    ;[list[index], list[to]] = [list[to], list[index]]
  }
  function remove(listName, index) {
    if (!readOnly.value) draft[listName].splice(index, 1)
  }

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
