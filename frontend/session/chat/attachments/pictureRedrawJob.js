// One redraw as a worker runs it: the picture decoded (createImageBitmap), drawn over the
// background at its natural size on an OffscreenCanvas and encoded as a JPEG. The answer
// says whether the engine lacks a step (the page then does the work) or the picture itself
// could not be decoded or encoded.
export const RedrawOutcome = Object.freeze({ done: 'done', unsupported: 'unsupported', failed: 'failed' })

export function canRedrawIn(scope) {
  return (
    typeof scope?.createImageBitmap === 'function' &&
    typeof scope?.OffscreenCanvas === 'function' &&
    typeof scope.OffscreenCanvas.prototype?.convertToBlob === 'function'
  )
}

// Puts the picture on the canvas and lets the bitmap go (its decoded pixels are the largest
// thing held). A JPEG has no transparency, so the background would not show: its bitmap is
// handed to the canvas as it is, which spares a full-size copy.
function paint(canvas, bitmap, file, background) {
  const handed = file?.type === 'image/jpeg' ? canvas.getContext('bitmaprenderer') : null
  if (handed) {
    handed.transferFromImageBitmap(bitmap)
    return true
  }
  const context = canvas.getContext('2d')
  if (!context) return false
  drawOver(context, bitmap, background)
  return true
}

// Draws the bitmap over the background and lets it go.
function drawOver(context, bitmap, background) {
  context.fillStyle = background
  context.fillRect(0, 0, bitmap.width, bitmap.height)
  context.drawImage(bitmap, 0, 0)
  bitmap.close()
}

// A small JPEG of the decoded picture, `width` wide, for a preview; null when it cannot be made.
async function previewOf(bitmap, width, background, scope) {
  try {
    const small = await scope.createImageBitmap(bitmap, { resizeWidth: Math.min(width, bitmap.width), resizeQuality: 'medium' })
    const canvas = new scope.OffscreenCanvas(small.width, small.height)
    const context = canvas.getContext('2d')
    if (!context) return null
    drawOver(context, small, background)
    return await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.8 })
  } catch {
    return null
  }
}

// { id, file, quality, background, previewWidth } -> { id, outcome, blob? }; with a preview
// width, `post({ id, preview })` first, so the page never parses the full picture to show it.
export async function redrawAnswer({ id, file, quality, background, previewWidth = 0 }, scope, post = () => {}) {
  if (!canRedrawIn(scope)) return { id, outcome: RedrawOutcome.unsupported }
  let bitmap
  try {
    bitmap = await scope.createImageBitmap(file)
  } catch {
    return { id, outcome: RedrawOutcome.failed }
  }
  try {
    const preview = previewWidth > 0 ? await previewOf(bitmap, previewWidth, background, scope) : null
    if (preview) post({ id, preview })
    const canvas = new scope.OffscreenCanvas(bitmap.width, bitmap.height)
    if (!paint(canvas, bitmap, file, background)) return { id, outcome: RedrawOutcome.unsupported }
    bitmap = null
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality })
    return blob && blob.size > 0 ? { id, outcome: RedrawOutcome.done, blob } : { id, outcome: RedrawOutcome.failed }
  } catch {
    return { id, outcome: RedrawOutcome.failed }
  } finally {
    bitmap?.close()
  }
}
