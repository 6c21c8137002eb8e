// The referral poster: a 300 x 418 card drawn at three times the resolution (avatar,
// nickname, the slogan, the invite link's QR code and the code), drawn again without the
// avatar when that fails, and its file name.
import QRCode from 'qrcode'
import { httpUrl, text } from '../../api/envelope.js'
import { fitText, loadDrawableImage, roundRect } from '../../shared/canvas/pictureCards.js'
import { initialOf } from './referral.js'

export const POSTER_WIDTH = 300
export const POSTER_HEIGHT = 418
export const POSTER_SCALE = 3
export const AVATAR_TIMEOUT_MS = 4000
export const POSTER_NICKNAME = '奎洛好友'
const FONT = "-apple-system, BlinkMacSystemFont, 'PingFang SC', 'Microsoft YaHei', sans-serif"
const QR_BOX = 172
const QR_SIZE = 156
const QR_TOP = 154

export const posterFileName = (nowMs) => `korvan_referral_${nowMs}.png`

async function drawPoster({ nickname, code, link, avatar }, createCanvas) {
  const canvas = createCanvas()
  canvas.width = POSTER_WIDTH * POSTER_SCALE
  canvas.height = POSTER_HEIGHT * POSTER_SCALE
  const ctx = canvas.getContext('2d')
  ctx.scale(POSTER_SCALE, POSTER_SCALE)

  const gradient = ctx.createLinearGradient(0, 0, POSTER_WIDTH, POSTER_HEIGHT)
  gradient.addColorStop(0, '#3B2683')
  gradient.addColorStop(1, '#1A0E36')
  ctx.fillStyle = gradient
  roundRect(ctx, 0, 0, POSTER_WIDTH, POSTER_HEIGHT, 24)
  ctx.fill()

  // The avatar: a circle of 42 at (22, 24).
  ctx.save()
  ctx.beginPath()
  ctx.arc(22 + 21, 24 + 21, 21, 0, Math.PI * 2)
  ctx.closePath()
  ctx.clip()
  if (avatar) ctx.drawImage(avatar, 22, 24, 42, 42)
  else {
    ctx.fillStyle = 'rgba(255, 255, 255, 0.18)'
    ctx.fillRect(22, 24, 42, 42)
    ctx.fillStyle = '#FFFFFF'
    ctx.font = `700 18px ${FONT}`
    ctx.textAlign = 'center'
    ctx.textBaseline = 'middle'
    ctx.fillText(initialOf(nickname), 43, 45)
  }
  ctx.restore()

  ctx.textAlign = 'left'
  ctx.textBaseline = 'alphabetic'
  ctx.fillStyle = '#FFFFFF'
  ctx.font = `700 15px ${FONT}`
  ctx.fillText(fitText(ctx, nickname, 204), 74, 42)
  ctx.fillStyle = 'rgba(255, 255, 255, 0.72)'
  ctx.font = `12px ${FONT}`
  ctx.fillText('邀请你加入奎洛', 74, 60)

  ctx.textAlign = 'center'
  ctx.fillStyle = '#FFFFFF'
  ctx.font = `900 22px ${FONT}`
  ctx.fillText('实力相伴，有人并肩', POSTER_WIDTH / 2, 112)
  ctx.fillStyle = 'rgba(255, 255, 255, 0.72)'
  ctx.font = `12px ${FONT}`
  ctx.fillText('专业陪练 · 高质量陪玩 · 平台担保交易', POSTER_WIDTH / 2, 134)

  const boxLeft = (POSTER_WIDTH - QR_BOX) / 2
  ctx.fillStyle = '#FFFFFF'
  roundRect(ctx, boxLeft, QR_TOP, QR_BOX, QR_BOX, 16)
  ctx.fill()
  const qr = createCanvas()
  await QRCode.toCanvas(qr, link, { width: QR_SIZE * POSTER_SCALE, margin: 0, errorCorrectionLevel: 'M', color: { dark: '#18182A', light: '#FFFFFF' } })
  const inset = (QR_BOX - QR_SIZE) / 2
  ctx.drawImage(qr, boxLeft + inset, QR_TOP + inset, QR_SIZE, QR_SIZE)

  ctx.fillStyle = '#FFFFFF'
  ctx.font = `700 13px ${FONT}`
  ctx.fillText(`扫码注册 · 邀请码 ${code}`, POSTER_WIDTH / 2, QR_TOP + QR_BOX + 28)
  ctx.fillStyle = 'rgba(255, 255, 255, 0.6)'
  ctx.font = `11px ${FONT}`
  ctx.fillText('注册后下载奎洛 App，用手机号短信登录', POSTER_WIDTH / 2, QR_TOP + QR_BOX + 48)
  return canvas.toDataURL('image/png')
}

/**
 * The poster as a PNG data URL: with the avatar, else again without it; null when the
 * second drawing fails too. deps: loadImage(url), createCanvas().
 */
export async function renderReferralPoster(
  { nickname, avatar, code, link },
  { loadImage = (url) => loadDrawableImage(url, AVATAR_TIMEOUT_MS), createCanvas = () => document.createElement('canvas') } = {},
) {
  const name = text(nickname) || POSTER_NICKNAME
  const avatarUrl = httpUrl(avatar)
  if (avatarUrl) {
    try {
      return await drawPoster({ nickname: name, code, link, avatar: await loadImage(avatarUrl) }, createCanvas)
    } catch {
      // drawn again without the avatar
    }
  }
  try {
    return await drawPoster({ nickname: name, code, link, avatar: null }, createCanvas)
  } catch {
    return null
  }
}
