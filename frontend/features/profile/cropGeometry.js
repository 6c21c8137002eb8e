// The crop frame over a picture: the frame inside the stage, the picture's scale that
// always covers the frame, the offset limits, and the source rectangle and output size
// of the confirmed crop.

export const MIN_FRAME = 120
export const STAGE_MARGIN = 40
export const MIN_OUTPUT = 320
export const DEFAULT_OUTPUT_WIDTH = 1024
export const ZOOM_MIN = 1
export const ZOOM_MAX = 3
export const JPEG_QUALITY = 0.92

const positive = (value, fallback) => (Number.isFinite(Number(value)) && Number(value) > 0 ? Number(value) : fallback)

// The frame's size in a stage of `width` x `height`, centred.
export function frameSize(stageWidth, stageHeight, ratio = 1) {
  const aspect = positive(ratio, 1)
  let width = Math.max(MIN_FRAME, stageWidth - STAGE_MARGIN)
  let height = width / aspect
  const maxHeight = Math.max(MIN_FRAME, stageHeight - STAGE_MARGIN)
  if (height > maxHeight) {
    height = maxHeight
    width = height * aspect
  }
  return { width, height, left: (stageWidth - width) / 2, top: (stageHeight - height) / 2 }
}

export const baseScale = (frame, image) => Math.max(frame.width / image.width, frame.height / image.height)

export const shownSize = (frame, image, zoom) => {
  const scale = baseScale(frame, image) * zoom
  return { width: image.width * scale, height: image.height * scale }
}

// The offset from the centre, kept so that the picture never uncovers the frame.
export function clampOffset(offset, frame, shown) {
  const maxX = Math.max(0, (shown.width - frame.width) / 2)
  const maxY = Math.max(0, (shown.height - frame.height) / 2)
  const clamp = (value, max) => Math.min(max, Math.max(-max, value)) || 0
  return { x: clamp(offset.x, maxX), y: clamp(offset.y, maxY) }
}

// The frame's rectangle in picture pixels, clipped to the picture.
export function sourceRect(frame, image, zoom, offset) {
  const shown = shownSize(frame, image, zoom)
  const scale = shown.width / image.width
  // The picture's top-left corner relative to the frame's, in shown pixels.
  const left = (frame.width - shown.width) / 2 + offset.x
  const top = (frame.height - shown.height) / 2 + offset.y
  const x = Math.max(0, -left / scale)
  const y = Math.max(0, -top / scale)
  return { x, y, width: Math.min(image.width - x, frame.width / scale), height: Math.min(image.height - y, frame.height / scale) }
}

export function outputSize(outputWidth, ratio = 1) {
  const width = Math.max(MIN_OUTPUT, positive(outputWidth, DEFAULT_OUTPUT_WIDTH))
  return { width, height: Math.max(MIN_OUTPUT, Math.round(width / positive(ratio, 1))) }
}

export const cropFileName = (now = Date.now()) => `crop-${now}.jpg`

// Draws the crop onto a canvas and encodes it as a JPEG file.
export async function renderCrop({ image, frame, zoom, offset, outputWidth, ratio, createCanvas = () => document.createElement('canvas'), now = Date.now }) {
  const natural = { width: image.naturalWidth || image.width, height: image.naturalHeight || image.height }
  const rect = sourceRect(frame, natural, zoom, offset)
  const size = outputSize(outputWidth, ratio)
  const canvas = createCanvas()
  canvas.width = size.width
  canvas.height = size.height
  const context = canvas.getContext('2d')
  if (!context) throw new Error('无法处理图片')
  context.imageSmoothingEnabled = true
  context.imageSmoothingQuality = 'high'
  context.drawImage(image, rect.x, rect.y, rect.width, rect.height, 0, 0, size.width, size.height)
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY))
  if (!blob) throw new Error('无法处理图片')
  return new File([blob], cropFileName(now()), { type: 'image/jpeg' })
}
