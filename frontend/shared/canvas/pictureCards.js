// What the drawn picture cards share (the group QR card, the referral poster): rounded
// rectangles, text cut to a width, a picture loaded for drawing with a time limit, and
// saving the PNG: in the desktop shell through the save dialog, written to the path it
// answered and nowhere else; in a browser as a download.
export function roundRect(ctx, x, y, width, height, radius) {
  ctx.beginPath()
  ctx.moveTo(x + radius, y)
  ctx.arcTo(x + width, y, x + width, y + height, radius)
  ctx.arcTo(x + width, y + height, x, y + height, radius)
  ctx.arcTo(x, y + height, x, y, radius)
  ctx.arcTo(x, y, x + width, y, radius)
  ctx.closePath()
}

// The text cut with "…" to fit `width`.
export function fitText(ctx, text, width) {
  if (ctx.measureText(text).width <= width) return text
  const chars = [...text]
  while (chars.length && ctx.measureText(`${chars.join('')}…`).width > width) chars.pop()
  return `${chars.join('')}…`
}

// A picture loaded with anonymous cross-origin (so the canvas stays readable), given up
// after `timeoutMs`.
export function loadDrawableImage(url, timeoutMs) {
  return new Promise((resolve, reject) => {
    const image = new Image()
    image.crossOrigin = 'anonymous'
    const timer = setTimeout(() => reject(new Error('timeout')), timeoutMs)
    image.onload = () => {
      clearTimeout(timer)
      resolve(image)
    }
    image.onerror = () => {
      clearTimeout(timer)
      reject(new Error('image'))
    }
    image.src = url
  })
}

export function dataUrlBytes(dataUrl) {
  const binary = atob(String(dataUrl).split(',')[1] ?? '')
  const bytes = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i)
  return bytes
}

// Answers false when the user cancelled the dialog.
export async function savePngPicture(dataUrl, { title, fileName }, { desktop, save, writeFile, download }) {
  if (!desktop) {
    download(dataUrl, fileName)
    return true
  }
  const path = await save({ title, defaultPath: fileName, filters: [{ name: 'PNG', extensions: ['png'] }] })
  if (typeof path !== 'string' || !path) return false
  await writeFile(path, dataUrlBytes(dataUrl))
  return true
}

// A browser download of a data URL.
export function downloadDataUrl(dataUrl, fileName) {
  const link = document.createElement('a')
  link.href = dataUrl
  link.download = fileName
  link.click()
}
