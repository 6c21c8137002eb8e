// What a moment may carry: up to 9 pictures or 1 video, never both; 2000 code points of
// text; pictures up to 10 MiB after compression, a video up to 50 MiB and 300 seconds.
export const MAX_PICTURES = 9
export const MAX_TEXT = 2000
export const PICTURE_LIMIT_BYTES = 10 * 1024 * 1024
export const VIDEO_LIMIT_BYTES = 50 * 1024 * 1024
export const MAX_VIDEO_SECONDS = 300

export const PublishTexts = Object.freeze({
  mixed: '视频与图片不能同时发布',
  tooManyPictures: '最多选择 9 张图片',
  oneVideo: '只能发布 1 个视频',
  videoTooLong: '视频时长不能超过 5 分钟',
  restricted: '当前被限制发布动态',
  noGame: '请先选择游戏',
  processing: '正在处理图片，完成后即可发布',
})

export const codePoints = (value) => [...String(value ?? '')].length

// A text as a card or caption shows it: no longer than a post may be written (a longer one
// comes from a hostile server and would stall the feed), "…" where it was cut.
export function shownPostText(value, limit = MAX_TEXT) {
  const head = String(value ?? '').slice(0, 2 * limit + 2)
  const chars = Array.from(head)
  return chars.length > limit ? `${chars.slice(0, limit).join('')}…` : String(value ?? '')
}

// The pictures that fit beside `tiles`, or the reason none fit.
export function picturesThatFit(tiles, files) {
  if (tiles.some((tile) => tile.isVideo)) return { files: [], info: PublishTexts.mixed }
  const room = MAX_PICTURES - tiles.length
  if (room <= 0) return { files: [], info: PublishTexts.tooManyPictures }
  return { files: files.slice(0, room), info: '' }
}

// '' when a video may be added beside `tiles`, else the reason.
export function videoRefusal(tiles) {
  if (tiles.some((tile) => tile.isVideo)) return PublishTexts.oneVideo
  if (tiles.length) return PublishTexts.mixed
  return ''
}

export const videoTooLong = (seconds) => Number.isFinite(seconds) && seconds > MAX_VIDEO_SECONDS

export function mediaKindOf(tiles) {
  if (tiles.some((tile) => tile.isVideo)) return '2'
  return tiles.length ? '1' : '0'
}

export function momentTypeOf(content, tiles) {
  const kind = mediaKindOf(tiles)
  const withText = String(content ?? '').trim() !== ''
  if (kind === '2') return withText ? 'TEXT_VIDEO' : 'VIDEO'
  if (kind === '1') return withText ? 'TEXT_IMAGE' : 'IMAGE'
  return 'TEXT'
}

// The footer's hint: why publishing cannot run now, else ''.
export function publishHint({ restricted, gameId, processing }) {
  if (restricted) return PublishTexts.restricted
  if (!gameId) return PublishTexts.noGame
  if (processing) return PublishTexts.processing
  return ''
}
