// The reply reference a sent message carries in its cloud data, which the bubbles read
// back to show the quoted message.
import { shownBusinessCard } from '../../../session/chat/payloads/businessCards.js'
import { ELEMENT_TYPES } from '../../../session/chat/records/index.js'
import { shownFileName } from '../../../shared/format/fileNames.js'
import { text } from '../../../api/envelope.js'

const E = ELEMENT_TYPES
const SUMMARY_MAX = 120

// The reference's element type of a message record.
export function replyElemType(message) {
  if (message?.stickerAssetId || message?.userCard || message?.miniProgram) return 2
  switch (message?.type) {
    case E.text:
      return 1
    case E.image:
      return 3
    case E.sound:
      return 4
    case E.video:
      return 5
    case E.file:
      return 6
    case E.relay:
      return 10
    case E.custom:
      return shownBusinessCard(message?.customData, message?.isServiceWritten) ? 2 : 0
    default:
      return 0
  }
}

export function replySummary(message) {
  const type = message?.type
  if (message?.stickerAssetId) return '表情'
  if (message?.userCard) return text(message.userCard.nickname) ? `名片：${text(message.userCard.nickname)}` : '名片'
  if (message?.miniProgram) return text(message.miniProgram.title) ? `小程序：${text(message.miniProgram.title)}` : '小程序'
  switch (type) {
    case E.text: {
      const line = String(message.text ?? '')
        .split('\n')
        .find((value) => value.trim())
      return line ? [...line.trim()].slice(0, SUMMARY_MAX).join('') : '[消息]'
    }
    case E.image:
      return '图片'
    case E.video:
      return Number(message.videoSecond) > 0 ? `视频 ${message.videoSecond}s` : '视频'
    case E.sound:
      return Number(message.soundSecond) > 0 ? `语音 ${message.soundSecond}″` : '语音'
    case E.file:
      return shownFileName(text(message.fileName)) || '文件'
    case E.relay:
      return text(message.text) || '[消息]'
    default:
      return text(message?.previewText) || text(message?.text) || '[消息]'
  }
}

/**
 * The reply's sender: own messages name the user (selfName) else "我"; others the c2c
 * peer's title, the name card, the nick, the sender id, else "对方".
 */
export function replySender(message, { selfName = '', peerTitle = '' } = {}) {
  if (message?.isSelf) return text(selfName) || '我'
  if (message?.kind === 'c2c' && text(peerTitle)) return text(peerTitle)
  return text(message?.nameCard) || text(message?.nick) || text(message?.from) || '对方'
}

// The cloud data text of a reply to `message`.
export function replyCloudData(message, context = {}) {
  const elemType = replyElemType(message)
  const sdkId = text(message?.sdkMessage?.ID) || text(message?.messageID)
  return JSON.stringify({
    messageReply: {
      messageID: sdkId,
      messageAbstract: JSON.stringify({ summary: replySummary(message), elemType, timestamp: Math.floor(Number(message?.timestampMs || 0) / 1000) }),
      messageSender: replySender(message, context),
      messageType: elemType,
      version: 1,
    },
  })
}
