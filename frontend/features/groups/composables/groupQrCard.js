// The group's QR card: a 320 x 432 white card drawn at three times the resolution (face,
// name, number, the invite link's code and two lines), and saving it. Only an http(s)
// link is drawn; the saved name is made safe as downloads are, and the file goes only
// where the save dialog pointed.
import QRCode from 'qrcode'
import { dataUrlBytes, fitText, loadDrawableImage, roundRect, savePngPicture } from '../../../shared/canvas/pictureCards.js'
import { sanitizeDownloadFileName } from '../../../shared/format/fileNames.js'
import { initialOf } from '../groupRules.js'
import { httpUrl } from '../../../api/envelope.js'

export const CARD_WIDTH = 320
export const CARD_HEIGHT = 432
export const CARD_SCALE = 3
const FONT = "-apple-system, BlinkMacSystemFont, 'PingFang SC', 'Microsoft YaHei', sans-serif"
const FACE_TIMEOUT_MS = 4000

export { fitText }

export const loadFace = (url, timeoutMs = FACE_TIMEOUT_MS) => loadDrawableImage(url, timeoutMs)

async function drawCard({ name, groupNo, inviteUrl, face }) {
  const canvas = document.createElement('canvas')
  canvas.width = CARD_WIDTH * CARD_SCALE
  canvas.height = CARD_HEIGHT * CARD_SCALE
  const ctx = canvas.getContext('2d')
  ctx.scale(CARD_SCALE, CARD_SCALE)
  ctx.fillStyle = '#FFFFFF'
  roundRect(ctx, 0, 0, CARD_WIDTH, CARD_HEIGHT, 24)
  ctx.fill()

  ctx.save()
  roundRect(ctx, 22, 22, 50, 50, 14)
  ctx.clip()
  if (face) ctx.drawImage(face, 22, 22, 50, 50)
  else {
    ctx.fillStyle = 'rgba(115, 90, 255, 0.12)'
    ctx.fillRect(22, 22, 50, 50)
    ctx.fillStyle = '#735AFF'
    ctx.font = `800 20px ${FONT}`
    ctx.textAlign = 'center'
    ctx.textBaseline = 'middle'
    ctx.fillText(initialOf(name, '群'), 47, 47)
  }
  ctx.restore()

  ctx.textAlign = 'left'
  ctx.textBaseline = 'alphabetic'
  ctx.fillStyle = '#18182A'
  ctx.font = `800 16px ${FONT}`
  const textLeft = 22 + 50 + 12
  ctx.fillText(fitText(ctx, name || '群聊', CARD_WIDTH - textLeft - 22), textLeft, groupNo ? 42 : 52)
  if (groupNo) {
    ctx.fillStyle = '#9494A8'
    ctx.font = `12px ${FONT}`
    ctx.fillText(`群号 ${groupNo}`, textLeft, 64)
  }

  const qr = document.createElement('canvas')
  await QRCode.toCanvas(qr, inviteUrl, { width: 220 * CARD_SCALE, margin: 0, errorCorrectionLevel: 'M', color: { dark: '#18182A', light: '#FFFFFF' } })
  const frameTop = 22 + 50 + 22
  const frameLeft = (CARD_WIDTH - 236) / 2
  ctx.strokeStyle = 'rgba(24, 24, 42, 0.08)'
  roundRect(ctx, frameLeft, frameTop, 236, 236, 12)
  ctx.stroke()
  ctx.drawImage(qr, frameLeft + 8, frameTop + 8, 220, 220)

  ctx.textAlign = 'center'
  ctx.fillStyle = '#18182A'
  ctx.font = `700 14px ${FONT}`
  ctx.fillText('扫一扫二维码，加入群聊', CARD_WIDTH / 2, frameTop + 236 + 34)
  ctx.fillStyle = '#9494A8'
  ctx.font = `12px ${FONT}`
  ctx.fillText('支持奎洛 App、微信或手机相机扫码', CARD_WIDTH / 2, frameTop + 236 + 56)
  return canvas.toDataURL('image/png')
}

// The card as a PNG data URL: with the face, else without it; null when the link is not
// http(s) or drawing fails both times.
export async function renderGroupQrCard({ name, groupNo, faceUrl, inviteUrl }, { face = loadFace } = {}) {
  const link = httpUrl(inviteUrl)
  if (!link) return null
  const address = httpUrl(faceUrl)
  if (address) {
    try {
      return await drawCard({ name, groupNo, inviteUrl: link, face: await face(address) })
    } catch {
      // drawn again without the face
    }
  }
  try {
    return await drawCard({ name, groupNo, inviteUrl: link, face: null })
  } catch {
    return null
  }
}

export const qrFileName = (groupNo, nowMs = Date.now()) => sanitizeDownloadFileName(`korvan_group_qr_${String(groupNo ?? '').trim() || nowMs}.png`)

export { dataUrlBytes }

// Saves the card: in the desktop shell through the save dialog and the file plug-in,
// written to the chosen path and nowhere else; else as a browser download. Answers
// false when the user cancelled.
export async function saveGroupQrCard(dataUrl, groupNo, { desktop, save, writeFile, download, now = Date.now }) {
  return savePngPicture(dataUrl, { title: '保存群二维码', fileName: qrFileName(groupNo, now()) }, { desktop, save, writeFile, download })
}
